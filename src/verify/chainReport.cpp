#include "verify/chainReport.h"

#include <algorithm>

#include "console/console.h"
#include "signal/waveforms.h"

namespace {

// A loudest sample below a tenth of full scale (-20 dB) leaves the signal close to the
// noise of the recorder: the verdicts of the test then say more about the level than
// about the speed.
constexpr float quietLevel = 0.1f;
// More samples than this share at full scale: the player or recorder clips.
constexpr double clippingShare = 0.001;
// A channel this much quieter than the other carries no signal of its own.
constexpr float silentChannelShare = 0.1f;

std::string optionsOf(const ChainFindings& findings, int setting) {
    return chainOptions(setting, findings.tag.rate, findings.tag.form);
}

// Verified clear of the marginal band, by the weakest bit and by its pages' mean, as a
// verify of a file would call it.
bool recommendable(const ChainResult& result) {
    bool pagesClear = !result.pageMargins || *result.pageMargins >= marginalMeanPercent;
    return result.verified && result.margin.measured && result.margin.percent >= marginalPercent && pagesClear;
}

const char* stateOf(const ChainResult& result) {
    if (!result.found) return "not found";
    if (!result.verified) return "NOT verified";
    return recommendable(result) ? "verified" : "verified, marginal";
}

bool tooQuiet(const RecordingReport& report) { return report.level.samples > 0 && report.level.peak < quietLevel; }

bool clipping(const RecordingReport& report) {
    const SignalLevel& level = report.level;
    return level.samples > 0 && static_cast<double>(level.clipped) > clippingShare * static_cast<double>(level.samples);
}

// "left", "right", or "" when both channels carry the signal or the file has one.
std::string onlyChannel(const RecordingReport& report) {
    if (report.channels < 2) return "";
    const std::array<float, 2>& peaks = report.channelPeaks;
    if (peaks[1] < silentChannelShare * peaks[0]) return "left";
    if (peaks[0] < silentChannelShare * peaks[1]) return "right";
    return "";
}

// Most loads came upside down against the polarity the test was written in.
bool chainInverts(const ChainFindings& findings) {
    bool readInverted = 2 * findings.loadsReadInverted > findings.loadsRead;
    return readInverted != findings.tag.inverted;
}

bool resampled(const RecordingReport& report, const ChainFindings& findings) {
    return static_cast<int32_t>(report.sampleRate) != findings.tag.rate;
}

// What resampling made of the setting's bits: "resampled to 22050 Hz, where its bits last
// 2.0 and 4.0 samples", or nothing when the recording keeps the rate written.
std::string resampledNote(const RecordingReport& report, const ChainFindings& findings, int setting) {
    if (!resampled(report, findings)) return "";
    SignalChoices choices;
    choices.speed = chainSettings[setting].speed;
    choices.halfRate = chainSettings[setting].halfRate;
    Waveforms waves = prepareWaveforms(choices);
    double scale = report.sampleRate / waveRate(choices.halfRate);
    return formatted("resampled to %.0f Hz, where its bits last %.1f and %.1f samples", report.sampleRate,
                     waves.zeroBit.length * scale, waves.oneBit.length * scale);
}

// Why the setting's load did not verify, with what resampling did to it; empty when it did.
std::string causeOf(const RecordingReport& report, const ChainFindings& findings, int setting) {
    const ChainResult& result = findings.settings[setting];
    if (result.verified) return "";
    std::string cause = result.found ? failureCause(result.failure) : "no load of it was read";
    std::string note = resampledNote(report, findings, setting);
    return note.empty() ? cause : cause + "; " + note;
}

// Why a setting faster than the one to use is not it.
std::string whyNot(const RecordingReport& report, const ChainFindings& findings, int setting) {
    const ChainResult& result = findings.settings[setting];
    if (result.verified) return formatted("verified at %.0f %%, within the marginal band", result.margin.percent);
    return std::string(result.found ? "failed (" : "was not found (") + causeOf(report, findings, setting) + ")";
}

std::string levelLine(const RecordingReport& report) {
    std::string line = formatted("level: the loudest sample is at %.0f %% of full scale", 100 * report.level.peak);
    if (tooQuiet(report)) line += ": too quiet, raise the player's volume";
    if (clipping(report)) line += ": clipping, lower the player's volume or the recorder's level";
    return line + "\n";
}

std::string channelLine(const RecordingReport& report) {
    if (report.channels < 2) return "channel: mono\n";
    std::string only = onlyChannel(report);
    if (!only.empty()) return "channel: the signal is on the " + only + " channel only\n";
    return "channel: the signal is on both channels, read from the " + report.channel + "\n";
}

std::string nextStep(const RecordingReport& report) {
    if (tooQuiet(report)) return "raise the player's volume and record the test again";
    if (clipping(report)) return "lower the player's volume or the recorder's level and record the test again";
    return "turn the player's effects off (equaliser, normaliser, noise reduction), play a lossless file (WAV or "
           "FLAC), check the cable, and record the test again";
}

}  // namespace

void noteChainLoad(ChainFindings& findings, const RecordingReport& report, const LoadRecord& load, int index,
                   bool fileEnded) {
    std::optional<int> setting;
    for (size_t page = 0; page < load.pages.size() && page < load.data.size() && !setting; ++page) {
        if (!load.pages[page].checksumRight) continue;
        std::optional<ChainTag> tag = chainTagOf(load.data[page].data());
        if (!tag) continue;
        if (!findings.isTest) findings.tag = *tag;
        findings.isTest = true;
        setting = tag->setting;
    }
    // A load whose pages all failed still names its setting in its header record.
    if (!setting && load.headerRight) setting = chainSettingOfHeader(load.header);
    if (!setting) return;
    ++findings.loadsRead;
    findings.loadsReadInverted += load.inverted;
    ChainResult& result = findings.settings[*setting];
    if (result.found) return;
    Failure failure = diagnoseLoad(report, load, index, fileEnded).failure;
    result = {true, failure == Failure::none, load.margin, meanPageMargin(load), failure};
}

std::optional<int> recommendedSetting(const ChainFindings& findings) {
    for (int setting = chainSettingCount - 1; setting >= 0; --setting) {
        if (recommendable(findings.settings[setting])) return setting;
    }
    return std::nullopt;
}

// "use -f3: its load verified at 41 %; -f4 failed (...)", or "none verified: ...".
std::string recommendationLine(const RecordingReport& report, const ChainFindings& findings) {
    std::optional<int> chosen = recommendedSetting(findings);
    if (!chosen) {
        bool anyVerified = std::any_of(findings.settings.begin(), findings.settings.end(),
                                       [](const ChainResult& result) { return result.verified; });
        return (anyVerified ? "none verified above the marginal band: " : "none verified: ") + nextStep(report);
    }
    std::string line = formatted("use %s: its load verified at %.0f %%", optionsOf(findings, *chosen).c_str(),
                                 findings.settings[*chosen].margin.percent);
    for (int setting = *chosen + 1; setting < chainSettingCount; ++setting) {
        line += "; " + optionsOf(findings, setting) + " " + whyNot(report, findings, setting);
    }
    return line;
}

std::string chainText(const RecordingReport& report, const ChainFindings& findings) {
    size_t width = 0;
    for (int setting = 0; setting < chainSettingCount; ++setting) width = std::max(width, optionsOf(findings, setting).size());
    std::string text = formatted("chain test written at %d Hz, %d settings, slowest first:\n", findings.tag.rate,
                                 chainSettingCount);
    for (int setting = 0; setting < chainSettingCount; ++setting) {
        const ChainResult& result = findings.settings[setting];
        std::string row = formatted("  %-*s  %-18s", static_cast<int>(width), optionsOf(findings, setting).c_str(), stateOf(result));
        if (result.found && result.margin.measured) row += formatted("  margin %3.0f %%", result.margin.percent);
        if (!result.verified) row += "  " + causeOf(report, findings, setting);
        text += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
    }
    text += levelLine(report) + channelLine(report);
    text += chainInverts(findings) ? "polarity: the chain inverts it\n" : "polarity: as written\n";
    if (resampled(report, findings)) {
        text += formatted("rate: recorded at %.0f Hz, written at %d Hz: the chain resampled it\n", report.sampleRate,
                          findings.tag.rate);
    }
    return text + recommendationLine(report, findings) + "\n";
}

void jsonChain(JsonWriter& json, const RecordingReport& report, const ChainFindings& findings) {
    json.beginObject();
    json.key("writtenRate").integer(findings.tag.rate);
    json.key("settings").beginArray();
    for (int setting = 0; setting < chainSettingCount; ++setting) {
        const ChainResult& result = findings.settings[setting];
        json.beginObject();
        json.key("options").string(optionsOf(findings, setting));
        json.key("found").boolean(result.found);
        json.key("verified").boolean(result.verified);
        json.key("marginal").boolean(result.verified && !recommendable(result));
        if (result.found && result.margin.measured) {
            json.key("margin").number(result.margin.percent, 1);
        } else {
            json.key("margin").null();
        }
        if (!result.found) {
            json.key("failure").string("notFound");
        } else if (result.verified) {
            json.key("failure").null();
        } else {
            json.key("failure").string(failureKind(result.failure));
        }
        if (result.verified) {
            json.key("cause").null();
        } else {
            json.key("cause").string(causeOf(report, findings, setting));
        }
        json.endObject();
    }
    json.endArray();
    std::optional<int> chosen = recommendedSetting(findings);
    if (chosen) {
        json.key("recommended").string(optionsOf(findings, *chosen));
    } else {
        json.key("recommended").null();
    }
    json.key("tooQuiet").boolean(tooQuiet(report));
    json.key("clipping").boolean(clipping(report));
    std::string only = onlyChannel(report);
    json.key("channel").string(report.channels < 2 ? "mono" : only.empty() ? "both" : only);
    json.key("inverted").boolean(chainInverts(findings));
    json.key("resampled").boolean(resampled(report, findings));
    json.key("summary").string(recommendationLine(report, findings));
    json.endObject();
}
