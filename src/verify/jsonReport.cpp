/*
 * Builds the JSON text from the inside out: jsonReport joins the recordings, recording joins its
 * loads, and load joins its pages. position and marginFields return bare members without braces,
 * so that the callers can splice them into objects of their own. Whether places are told in bytes
 * or in seconds follows report.raw throughout.
 */
#include "verify/jsonReport.h"

#include "verify/formatted.h"
#include "verify/textReport.h"

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative, pass the test for control
        // characters below and be escaped. As it is, bytes from 0x80 up go out unchanged, so the
        // text is UTF-8 only if it came in so.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += formatted("\\u%04x", u);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* boolean(bool value) { return value ? "true" : "false"; }

std::string position(const RecordingReport& report, Position at) {
    return report.raw ? formatted("\"byte\": %llu", static_cast<unsigned long long>(at.byte))
                      : formatted("\"seconds\": %.4f", at.seconds);
}

std::string marginFields(const RecordingReport& report, const Margin& margin) {
    // An unmeasured margin is written as null and has no "closest" member, so a reader must not
    // count on finding one.
    if (!margin.measured) return "\"margin\": null";
    return formatted("\"margin\": %.1f, \"closest\": {%s}", margin.percent, position(report, margin.at).c_str());
}

std::string page(const RecordingReport& report, const PageRecord& page) {
    return formatted("{\"page_and_bank\": %u, \"bank\": %d, \"page\": %d, \"checksum_right\": %s, %s}", page.pageAndBank,
                     bankOf(page.pageAndBank), pageOf(page.pageAndBank), boolean(page.checksumRight),
                     marginFields(report, page.margin).c_str());
}

std::string load(const RecordingReport& report, const LoadRecord& load) {
    const auto& h = load.header;
    std::string text = formatted(
        "{\"sync_at\": {%s}, \"start_address\": %u, \"control\": %u, \"page_count\": %d, \"multiload\": %u, "
        "\"pacing\": [%u, %u], \"header_checksum_right\": %s, \"cut_short\": %s, ",
        position(report, load.at).c_str(), load.startAddress(), h[controlAt], load.pagesExpected, h[multiLoadAt],
        h[pacingLowAt], h[pacingHighAt], boolean(load.headerRight), boolean(load.cutShort));
    // Cycles are held in samples, and 1e6 / sampleRate turns them into microseconds: at 44100 Hz,
    // 22.05 samples are 500.00. A raw recording leaves the member out.
    if (!report.raw) {
        text += formatted("\"cycles_us\": {\"zero\": %.2f, \"one\": %.2f, \"decision\": %.2f}, ",
                          load.cycles.zero * 1e6 / report.sampleRate, load.cycles.one * 1e6 / report.sampleRate,
                          load.cycles.decision() * 1e6 / report.sampleRate);
    }
    text += marginFields(report, load.margin) + ", \"pages\": [";
    for (size_t i = 0; i < load.pages.size(); ++i) text += (i ? ", " : "") + page(report, load.pages[i]);
    return text + "]}";
}

std::string recording(const RecordingReport& report) {
    std::string text = "{\"file\": " + quoted(report.name);
    // The object ends here for a recording that could not be read: it has no format, summary or
    // loads.
    if (!report.error.empty()) return text + ", \"verified\": false, \"error\": " + quoted(report.error) + "}";
    if (report.raw) {
        text += formatted(", \"format\": \"raw\", \"bytes\": %llu", static_cast<unsigned long long>(report.bytes));
    } else {
        text += formatted(", \"format\": \"audio\", \"sample_rate\": %.0f, \"channels\": %d, \"channel\": %s, \"seconds\": %.4f",
                          report.sampleRate, report.channels, quoted(report.channel).c_str(), report.seconds);
    }
    WorstCycle worst = worstCycleOf(report);
    // worst.load is negative when there is no worst cycle to tell of. "marginal" is then false,
    // and the margin members are left out altogether instead of being null.
    text += formatted(", \"verified\": %s, \"marginal\": %s", boolean(verified(report)),
                      boolean(worst.load >= 0 && worst.margin.percent < marginalPercent));
    if (worst.load >= 0) {
        text += ", " + marginFields(report, worst.margin) + ", \"closest_in\": " +
                quoted(recordName(report, worst.load, worst.record));
    }
    text += ", \"summary\": " + quoted(verdictLine(report)) + ", \"loads\": [";
    for (size_t i = 0; i < report.loads.size(); ++i) text += (i ? ", " : "") + load(report, report.loads[i]);
    return text + "]}";
}

}  // namespace

std::string jsonReport(const std::vector<RecordingReport>& reports) {
    // An empty list gives false, so a report of no recordings does not pass as verified.
    bool all = !reports.empty();
    std::string files;
    for (size_t i = 0; i < reports.size(); ++i) {
        files += (i ? ",\n  " : "\n  ") + recording(reports[i]);
        // The recording is written before this, so one that fails does not keep the later ones out
        // of the document.
        all = all && verified(reports[i]);
    }
    return formatted("{\"verified\": %s, \"files\": [", boolean(all)) + files + "\n]}\n";
}
