#include "verify/textReport.h"

#include "verify/formatted.h"

namespace {

constexpr size_t pagesListed = 8;  // wrong pages named in the final line, per load

double microseconds(const RecordingReport& report, double samples) { return samples * 1e6 / report.sampleRate; }

std::string where(const RecordingReport& report, Position at) {
    return report.raw ? formatted("offset %llu", static_cast<unsigned long long>(at.byte)) : formatted("%.3f s", at.seconds);
}

const char* rightOrWrong(bool right) { return right ? "right" : "WRONG"; }

std::string headerLine(const RecordingReport& report, const LoadRecord& load, size_t index) {
    const auto& h = load.header;
    return formatted("load %zu, sync byte at %s: start %04X, control %02X, %d pages, multiload %02X, pacing %02X %02X, "
                     "header checksum %s\n",
                     index + 1, where(report, load.at).c_str(), load.startAddress(), h[controlAt],
                     h[pageCountAt] == 0 ? 256 : h[pageCountAt], h[multiLoadAt], h[pacingLowAt], h[pacingHighAt],
                     rightOrWrong(load.headerRight));
}

std::string pageLine(const RecordingReport& report, const LoadRecord& load, size_t index) {
    const PageRecord& page = load.pages[index];
    std::string line = formatted("  page %zu/%d: %02X = bank %d page %d, checksum %s", index + 1, load.pagesExpected,
                                 page.pageAndBank, bankOf(page.pageAndBank), pageOf(page.pageAndBank),
                                 rightOrWrong(page.checksumRight));
    if (!report.raw) line += formatted(", margin %.0f %%", page.margin.percent);
    return line + "\n";
}

// What kept a load from verifying, or nothing.
std::string loadProblems(const LoadRecord& load) {
    if (!load.headerRight) return load.cutShort ? "cut short in its header record" : "header checksum wrong";
    std::string wrong;
    size_t count = 0;
    for (size_t i = 0; i < load.pages.size(); ++i) {
        if (load.pages[i].checksumRight) continue;
        if (++count <= pagesListed) wrong += formatted("%s%zu", wrong.empty() ? "" : ", ", i + 1);
    }
    if (count > pagesListed) wrong += ", ...";
    std::string problems;
    if (count > 0) problems = formatted("checksum wrong in %zu page%s (%s)", count, count == 1 ? "" : "s", wrong.c_str());
    if (load.cutShort) {
        problems += formatted("%scut short after %zu of %d pages", problems.empty() ? "" : ", ", load.pages.size(),
                              load.pagesExpected);
    }
    return problems;
}

}  // namespace

std::string recordName(const RecordingReport& report, int load, int record) {
    if (record < 0) return formatted("load %d header", load + 1);
    return formatted("load %d page %d/%d", load + 1, record + 1, report.loads[static_cast<size_t>(load)].pagesExpected);
}

std::string verdictLine(const RecordingReport& report) {
    size_t pages = 0;
    std::string problems;
    for (size_t i = 0; i < report.loads.size(); ++i) {
        pages += report.loads[i].pages.size();
        std::string problem = loadProblems(report.loads[i]);
        if (!problem.empty()) problems += formatted("%sload %zu: %s", problems.empty() ? "" : "; ", i + 1, problem.c_str());
    }
    if (report.loads.empty()) problems = "no load found";
    WorstCycle worst = worstCycleOf(report);
    bool marginal = worst.load >= 0 && worst.margin.percent < marginalPercent;
    std::string line = report.name + (problems.empty() ? ": verified" : ": NOT verified") + (marginal ? ", marginal" : "");
    std::string details = problems.empty()
                              ? formatted("%zu load%s, %zu page%s", report.loads.size(), report.loads.size() == 1 ? "" : "s", pages,
                                          pages == 1 ? "" : "s")
                              : problems;
    if (worst.load >= 0) {
        details += formatted(", margin %.0f %%", worst.margin.percent);
        if (marginal) {
            details += formatted(" at %s in %s", where(report, worst.margin.at).c_str(),
                                 recordName(report, worst.load, worst.record).c_str());
        }
    }
    return line + " (" + details + ")";
}

std::string textReport(const RecordingReport& report) {
    std::string text;
    if (report.raw) {
        text = formatted("%s: raw load stream, %llu bytes\n", report.name.c_str(), static_cast<unsigned long long>(report.bytes));
    } else if (report.channels == 1) {
        text = formatted("%s: %.0f Hz, mono, %.2f s\n", report.name.c_str(), report.sampleRate, report.seconds);
    } else {
        text = formatted("%s: %.0f Hz, %d channels, decoded from %s, %.2f s\n", report.name.c_str(), report.sampleRate,
                         report.channels, report.channel.c_str(), report.seconds);
    }
    for (size_t i = 0; i < report.loads.size(); ++i) {
        const LoadRecord& load = report.loads[i];
        if (load.cutShort && !load.headerRight) {
            text += formatted("load %zu, sync byte at %s: cut short in its header record\n", i + 1, where(report, load.at).c_str());
            continue;
        }
        text += headerLine(report, load, i);
        if (!report.raw) {
            text += formatted("  cycles: zero %.1f us, one %.1f us, decision %.1f us\n", microseconds(report, load.cycles.zero),
                              microseconds(report, load.cycles.one), microseconds(report, load.cycles.decision()));
        }
        for (size_t page = 0; page < load.pages.size(); ++page) text += pageLine(report, load, page);
        if (load.cutShort) text += formatted("  cut short: the signal ends after %zu pages\n", load.pages.size());
        if (load.margin.measured) {
            text += formatted("  margin %.0f %%, closest at %s in %s\n", load.margin.percent,
                              where(report, load.margin.at).c_str(), recordName(report, static_cast<int>(i), load.worstRecord).c_str());
        }
    }
    return text + verdictLine(report) + "\n";
}
