#include "verify/verdict.h"

#include <algorithm>

#include "console/console.h"
#include "decode/recordingDecoder.h"
#include "stream/deviceLimits.h"

namespace {

constexpr size_t loadsListed = 4;    // failed loads named in the verdict line
constexpr size_t pagesListed = 8;    // wrong pages named per load
constexpr double clippedShare = 0.01;

struct FailureText {
    const char* kind;
    const char* cause;
    const char* advice;
};

// By Failure.
constexpr FailureText failureTexts[] = {
    {"none", "", ""},
    {"noSignal", "no load signal: nothing in the file reads as the header tone",
     "check that this is a recording of the load signal, that the cable is in, and that the level is up"},
    {"levelTooLow", "the level is too low: the loudest sample is below 1 % of full scale",
     "record again with the level raised until the loudest part comes near full scale"},
    {"clipped", "the signal is clipped: more than 1 % of its samples sit at full scale",
     "record again with the level lowered until the loudest part stays below full scale"},
    {"noise", "noise: bit cycles came close to the 0/1 decision",
     "convert at a lower speed (-f1), turn the player's effects off, or play a lossless file (WAV or FLAC)"},
    {"slip", "a slip: one bit cycle was lost or split where the others read cleanly",
     "turn the player's effects off (equaliser, normaliser, noise reduction), play a lossless file, or convert at a "
     "lower speed"},
    {"dropout", "a dropout: the signal was lost inside the load",
     "play it again with the volume steady and the cable firm; a lossless file and a lower speed also help"},
    {"cutEnd", "a cut end: the recording ends inside the load", "record again, to the end of the trailer tone"},
    {"marginal", "marginal: it verified, but bit cycles came close to the 0/1 decision",
     "convert at a lower speed (-f1), turn the player's effects off, or play a lossless file (WAV or FLAC)"},
    {"differs", "the load differs from the image it was compared with",
     "check that the image is the one converted and that the same device options are given"},
    {"deviceCannotTake", "the signal breaks a rule of the load device, as the converter warned when it wrote it",
     "convert again without the bit lengths (-0, -1) or the header tone length (-h) the warning names"},
};

const FailureText& textOf(Failure failure) { return failureTexts[static_cast<int>(failure)]; }

// The pages of the load (from 1) that `matches`, "3, 5, 12"; past the first `most` of
// them, "..." stands for the rest.
template <typename Matches>
std::string pageList(const LoadRecord& load, size_t most, Matches matches) {
    std::string list;
    size_t count = 0;
    for (size_t i = 0; i < load.pages.size(); ++i) {
        if (!matches(load.pages[i])) continue;
        if (++count <= most) list += formatted("%s%zu", list.empty() ? "" : ", ", i + 1);
    }
    if (count > most) list += ", ...";
    return list;
}

bool readOnlyHarder(const PageRecord& page) { return page.checksumRight && !page.reading.first(); }

// The records that only a harder reading than the device's gave: the device reads once.
std::string harderReadings(const LoadRecord& load) {
    std::string records = pageList(load, pagesListed, readOnlyHarder);
    bool several = records.find(',') != std::string::npos;
    records = records.empty() ? "" : (several ? "pages " : "page ") + records;
    if (!load.headerReading.first()) records = "header" + std::string(records.empty() ? "" : " and ") + records;
    if (records.empty()) return "";
    return records + " read only by a second reading: the device would most likely fail " + (several ? "there" : "here");
}

// What kept a load from verifying, or nothing.
std::string loadProblems(const LoadRecord& load) {
    if (!load.headerRight) return load.cutShort ? "cut short in its header record" : "header checksum wrong";
    auto count = static_cast<size_t>(std::count_if(load.pages.begin(), load.pages.end(),
                                                   [](const PageRecord& page) { return !page.checksumRight; }));
    std::string problems;
    auto add = [&](const std::string& problem) {
        if (!problem.empty()) problems += (problems.empty() ? "" : ", ") + problem;
    };
    if (count > 0) {
        add(formatted("checksum wrong in %zu page%s (%s)", count, count == 1 ? "" : "s", wrongPageList(load, pagesListed).c_str()));
    }
    add(harderReadings(load));
    if (belowFloor(load.margin)) add(formatted("margin below the %.0f %% a load needs", floorPercent));
    if (load.outOfPhase) add("the tone after its last page is out of byte phase");
    if (load.cutShort) add(formatted("cut short after %zu of %d pages", load.pages.size(), load.pagesExpected));
    add(whyDeviceCannotTake(deviceRuleOf(load)));
    return problems;
}

const char* plural(size_t count) { return count == 1 ? "" : "s"; }

}  // namespace

std::string wrongPageList(const LoadRecord& load, size_t most) {
    return pageList(load, most, [](const PageRecord& page) { return !page.checksumRight; });
}

std::string readingText(const RecordReading& reading) {
    return formatted("reading %d%s", reading.readings, reading.byShape ? ", by shape" : "");
}

std::string harderReadingList(const LoadRecord& load) {
    std::string list;
    if (!load.headerReading.first()) list = "header (" + readingText(load.headerReading) + ")";
    for (size_t i = 0; i < load.pages.size(); ++i) {
        if (!readOnlyHarder(load.pages[i])) continue;
        list += formatted("%spage %zu (%s)", list.empty() ? "" : ", ", i + 1, readingText(load.pages[i].reading).c_str());
    }
    return list;
}

const char* failureKind(Failure failure) { return textOf(failure).kind; }
const char* failureCause(Failure failure) { return textOf(failure).cause; }
const char* failureAdvice(Failure failure) { return textOf(failure).advice; }

Diagnosis diagnoseLoad(const RecordingReport& report, const LoadRecord& load, int index, bool fileEnded) {
    if (!load.headerRight) return {Failure::noise, index, -1, load.at, true};
    for (size_t i = 0; i < load.pages.size(); ++i) {
        const PageRecord& page = load.pages[i];
        if (page.checksumRight) continue;
        // A record whose cycles all read clearly and still sums wrong lost or gained a cycle.
        bool clear = page.margin.measured && page.margin.percent >= marginalPercent;
        return {clear ? Failure::slip : Failure::noise, index, static_cast<int>(i), report.raw ? load.at : page.at, true};
    }
    if (!load.headerReading.first()) return {Failure::noise, index, -1, load.at, true};
    for (size_t i = 0; i < load.pages.size(); ++i) {
        if (readOnlyHarder(load.pages[i])) return {Failure::noise, index, static_cast<int>(i), report.raw ? load.at : load.pages[i].at, true};
    }
    if (belowFloor(load.margin)) {
        int record = load.worstRecord;
        return {Failure::noise, index, record, load.margin.at, true};
    }
    if (load.outOfPhase) {
        int last = static_cast<int>(load.pages.size()) - 1;
        return {Failure::slip, index, last, report.raw || last < 0 ? load.at : load.pages.back().at, true};
    }
    if (!load.complete()) {
        Position at = load.pages.empty() || report.raw ? load.at : load.pages.back().at;
        return {fileEnded ? Failure::cutEnd : Failure::dropout, index, static_cast<int>(load.pages.size()), at, true};
    }
    if (deviceRuleOf(load).breaks()) return {Failure::deviceCannotTake, index, -1, load.at, true};
    return {};
}

void addLoad(Verdict& verdict, const RecordingReport& report, const LoadRecord& load, bool fileEnded) {
    int index = static_cast<int>(verdict.loads++);
    verdict.pages += load.pages.size();
    Diagnosis diagnosis = diagnoseLoad(report, load, index, fileEnded);
    if (diagnosis.failure != Failure::none) {
        if (verdict.failedLoads == 0) verdict.firstFailure = diagnosis;
        if (verdict.failedLoads < loadsListed) {
            verdict.problems += formatted("%sload %d: %s", verdict.problems.empty() ? "" : "; ", index + 1,
                                          loadProblems(load).c_str());
        } else if (verdict.failedLoads == loadsListed) {
            verdict.problems += "; ...";
        }
        ++verdict.failedLoads;
    }
    if (load.margin.measured && load.margin.percent < verdict.worst.margin.percent) {
        verdict.worst = {index, load.worstRecord, load.margin};
        verdict.closestIn = recordName(index, load.worstRecord, load.pagesExpected);
    }
}

bool isMarginal(const Verdict& verdict) {
    return verdict.worst.load >= 0 && verdict.worst.margin.percent < marginalPercent;
}

Diagnosis fileFailure(const RecordingReport& report, const Verdict& verdict, bool strict) {
    Diagnosis diagnosis = verdict.firstFailure;
    // Its header tone showed why the device takes no load from it: that explains the rest.
    if (diagnosis.failure == Failure::none && verdict.loads == 0 && report.deviceCannotTake.breaks()) {
        diagnosis = {Failure::deviceCannotTake, -1, -1, {}, false};
    }
    if (diagnosis.failure == Failure::none && report.lostLoads.count > 0) {
        diagnosis = {Failure::noise, -1, -1, report.lostLoads.first, true};
    }
    if (diagnosis.failure == Failure::none && report.strays.count > 0) {
        diagnosis = {Failure::noise, -1, -1, report.strays.first, true};
    }
    if (diagnosis.failure == Failure::none && verdict.loads == 0) diagnosis = {Failure::noSignal, -1, -1, {}, false};
    if (diagnosis.failure == Failure::none && (verdict.differences > 0 || !verdict.imagesNotFound.empty())) {
        diagnosis.failure = Failure::differs;
    }
    if (diagnosis.failure == Failure::none && strict && isMarginal(verdict)) {
        diagnosis = {Failure::marginal, verdict.worst.load, verdict.worst.record, verdict.worst.margin.at, true};
    }
    if (diagnosis.failure == Failure::none || report.raw) return diagnosis;
    // A level that was wrong explains the rest better than what it led to.
    const SignalLevel& level = report.level;
    if (level.samples > 0 && level.peak < quietPeak) diagnosis.failure = Failure::levelTooLow;
    if (level.samples > 0 && static_cast<double>(level.clipped) >= clippedShare * static_cast<double>(level.samples)) {
        diagnosis.failure = Failure::clipped;
    }
    return diagnosis;
}

std::string placeText(const RecordingReport& report, Position at) {
    return report.raw ? formatted("offset %llu", static_cast<unsigned long long>(at.byte)) : formatted("%.3f s", at.seconds);
}

std::string recordName(int load, int record, int pagesExpected) {
    if (record < 0) return formatted("load %d header", load + 1);
    return formatted("load %d page %d/%d", load + 1, record + 1, pagesExpected);
}

std::string verdictLine(const RecordingReport& report, const Verdict& verdict, bool strict) {
    Diagnosis failure = fileFailure(report, verdict, strict);
    bool marginal = isMarginal(verdict);
    std::string details = verdict.problems;
    if (details.empty() && verdict.differences > 0) {
        details = formatted("%zu load%s unlike the images named", verdict.differences, plural(verdict.differences));
    }
    if (details.empty() && !verdict.imagesNotFound.empty()) {
        details = "no load for";
        for (const std::string& image : verdict.imagesNotFound) {
            details += (image == verdict.imagesNotFound.front() ? " " : ", ") + image;
        }
    }
    if (verdict.loads == 0) {
        std::string why = whyDeviceCannotTake(report.deviceCannotTake);
        details = "no load found" + (why.empty() ? "" : ": " + why);
    }
    if (details.empty()) {
        details = formatted("%zu load%s, %zu page%s", verdict.loads, plural(verdict.loads), verdict.pages, plural(verdict.pages));
    }
    if (report.strays.count > 0) {
        details += formatted(", %llu stretch%s of signal that %s no load, the first at %s",
                             static_cast<unsigned long long>(report.strays.count), report.strays.count == 1 ? "" : "es",
                             report.strays.count == 1 ? "is" : "are", placeText(report, report.strays.first).c_str());
    }
    if (report.lostLoads.count == 1) {
        details += ", a load began at " + placeText(report, report.lostLoads.first) + " and could not be read";
    } else if (report.lostLoads.count > 1) {
        details += formatted(", %llu loads began and could not be read, the first at %s",
                             static_cast<unsigned long long>(report.lostLoads.count),
                             placeText(report, report.lostLoads.first).c_str());
    }
    if (report.stoppedEarly) {
        details += report.raw ? formatted(", read no further after %llu bytes with no load",
                                          static_cast<unsigned long long>(noLoadBytes))
                              : formatted(", read no further after %.0f s with no load", noLoadSeconds);
    }
    if (verdict.worst.load >= 0) {
        details += formatted(", margin %.0f %%", verdict.worst.margin.percent);
        if (marginal) details += " at " + placeText(report, verdict.worst.margin.at) + " in " + verdict.closestIn;
    }
    std::string line = report.name + (failure.failure == Failure::none ? ": verified" : ": NOT verified");
    return line + (marginal ? ", marginal" : "") + " (" + details + ")";
}

std::string failureLines(const RecordingReport& report, const Diagnosis& diagnosis) {
    if (diagnosis.failure == Failure::none) return "";
    std::string where;
    if (diagnosis.load >= 0) where = formatted("load %d", diagnosis.load + 1);
    if (diagnosis.load >= 0 && diagnosis.page >= 0) where += formatted(" page %d", diagnosis.page + 1);
    if (diagnosis.load >= 0 && diagnosis.page < 0 && diagnosis.failure != Failure::marginal) where += " header";
    if (diagnosis.placed) where += (where.empty() ? "" : ", ") + placeText(report, diagnosis.at);
    std::string text = where.empty() ? "" : "  where: " + where + "\n";
    return text + "  likely cause: " + failureCause(diagnosis.failure) + "\n  next step: " + failureAdvice(diagnosis.failure) + "\n";
}

Verdict verdictOf(const RecordingReport& report) {
    Verdict verdict;
    for (size_t i = 0; i < report.loads.size(); ++i) addLoad(verdict, report, report.loads[i], i + 1 == report.loads.size());
    return verdict;
}

bool verified(const RecordingReport& report) { return fileFailure(report, verdictOf(report), false).failure == Failure::none; }

void countFile(Totals& totals, Failure failure, bool marginal) {
    ++totals.files;
    ++(failure != Failure::none ? totals.notVerified : marginal ? totals.marginal : totals.verified);
}
