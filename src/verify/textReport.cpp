/*
 * Builds the report as strings for the caller to write: a head line, text for each load, the end
 * text and, for several files, the totals. It keeps no state, and each text that is not empty ends
 * in a newline, so the pieces can be written one after another. Loads and pages are indexed from 0
 * and printed from 1. Places come from placeText, which suits both audio and raw streams.
 */
#include "verify/textReport.h"

#include "console/console.h"

namespace {

// Cycle lengths are measured in samples: 10 samples at 44100 Hz are about 226.8 us. It needs a
// sample rate above 0, so loadText leaves the cycles out for a raw stream.
double microseconds(const RecordingReport& report, double samples) { return samples * 1e6 / report.sampleRate; }

const char* rightOrWrong(bool right) { return right ? "right" : "WRONG"; }

std::string headerLine(const RecordingReport& report, const LoadRecord& load, int index) {
    // Values are printed as the header holds them, in hexadecimal except for the page count. A
    // second line follows only when the first reading did not give the header.
    const auto& h = load.header;
    return formatted("load %d, sync byte at %s: start %04X, control %02X, %d pages, multiload %02X, pacing %02X %02X\n",
                     index + 1, placeText(report, load.at).c_str(), load.startAddress(), h[controlAt], load.pagesExpected,
                     h[multiLoadAt], h[pacingLowAt], h[pacingHighAt]) +
           (load.headerReading.first() ? "" : "  header: " + readingText(load.headerReading) + "\n");
}

std::string pageLine(const RecordingReport& report, const LoadRecord& load, size_t index) {
    const PageRecord& page = load.pages[index];
    std::string line = formatted("  page %zu/%d: %02X = bank %d page %d, checksum %s", index + 1, load.pagesExpected,
                                 page.pageAndBank, bankOf(page.pageAndBank), pageOf(page.pageAndBank),
                                 rightOrWrong(page.checksumRight));
    // A raw stream holds bytes, not bit cycles, so its pages have no margin to show.
    if (!report.raw) line += formatted(", margin %.0f %%", page.margin.percent);
    // Stays silent for a page got at the first reading, so that the pages that needed more stand
    // out.
    if (!page.reading.first()) line += ", " + readingText(page.reading);
    return line + "\n";
}

// "load 1 at 1.234 s: start F000, 16 pages, margin 100 %", and what went wrong.
std::string loadLine(const RecordingReport& report, const LoadRecord& load, int index, const Comparison* comparison) {
    std::string line = formatted("load %d at %s: start %04X, %d pages", index + 1, placeText(report, load.at).c_str(),
                                 load.startAddress(), load.pagesExpected);
    if (load.margin.measured) line += formatted(", margin %.0f %%", load.margin.percent);
    size_t wrong = 0;
    // Each wrong checksum adds 1, as the negated bool converts to a number.
    for (const PageRecord& page : load.pages) wrong += !page.checksumRight;
    if (wrong > 0) line += formatted(", checksum wrong in %zu page%s", wrong, wrong == 1 ? "" : "s");
    if (load.outOfPhase) line += ", out of byte phase after its last page";
    if (load.cutShort) line += formatted(", cut short after %zu page%s", load.pages.size(), load.pages.size() == 1 ? "" : "s");
    // A null comparison means that there was none to report; an empty difference means that the
    // load matched the image.
    if (comparison) {
        line += ", " + (comparison->difference.empty() ? "matches " + comparison->image : comparison->difference);
    }
    return line + "\n";
}

}  // namespace

std::string headLine(const RecordingReport& report) {
    if (report.raw) return report.name + ": raw load stream\n";
    if (report.channels == 1) return formatted("%s: %.0f Hz, mono\n", report.name.c_str(), report.sampleRate);
    // The channel is named only here, where there was a choice between several.
    return formatted("%s: %.0f Hz, %d channels, decoded from %s\n", report.name.c_str(), report.sampleRate,
                     report.channels, report.channel.c_str());
}

std::string loadText(const RecordingReport& report, const LoadRecord& load, int index, int detail,
                     const Comparison* comparison) {
    // Below loadDetails a load gets one line or, at verdictOnly, nothing. From there on the longer
    // form replaces that line instead of following it, so the facts given in both have to be kept
    // in step.
    if (detail < loadDetails) return detail < linePerLoad ? "" : loadLine(report, load, index, comparison);
    std::string text = headerLine(report, load, index);
    if (!report.raw) {
        text += formatted("  cycles: zero %.1f us, one %.1f us, decision %.1f us\n", microseconds(report, load.cycles.zero),
                          microseconds(report, load.cycles.one), microseconds(report, load.cycles.decision()));
    }
    if (detail >= linePerPage) {
        for (size_t page = 0; page < load.pages.size(); ++page) text += pageLine(report, load, page);
    }
    if (load.cutShort) text += formatted("  cut short: the signal ends after %zu pages\n", load.pages.size());
    if (load.margin.measured) {
        // The closest point belongs to the load's worst record, which may be its header;
        // recordName tells the two apart by the index.
        text += formatted("  margin %.0f %%, closest at %s in %s\n", load.margin.percent,
                          placeText(report, load.margin.at).c_str(),
                          recordName(index, load.worstRecord, load.pagesExpected).c_str());
    }
    if (comparison) {
        text += "  " + (comparison->difference.empty() ? "matches " + comparison->image : comparison->difference) + "\n";
    }
    return text;
}

std::string endText(const RecordingReport& report, const Verdict& verdict, const FileVerdict& judged, int detail) {
    std::string text = verdictLine(report, verdict, judged) + "\n";
    // At verdictOnly the reasons are dropped even for a file that failed. For one that did not
    // fail, failureLines returns an empty string, so no test is needed here.
    return detail >= linePerLoad ? text + failureLines(report, judged.failure) : text;
}

std::string totalLine(const Totals& totals) {
    // Marginal files are counted apart from the verified ones: 17 clear and 2 marginal print as 17
    // verified, 2 marginal.
    std::string line = formatted("%zu files: %zu verified, %zu marginal, %zu not verified", totals.files, totals.verified,
                                 totals.marginal, totals.notVerified);
    if (totals.unreadable > 0) line += formatted(", %zu not read", totals.unreadable);
    return line + "\n";
}
