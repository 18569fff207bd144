/*
 * Carries one recording from its head line to its verdict, on the console and in JSON. Loads come
 * in through take, directly or by way of sink, and finish closes the report once reading is over.
 * `verdict` and `chain` gather what each load adds, and verdict.loads also serves as the index of
 * the next load, so take must see the loads in order.
 */
#include "verify/fileRun.h"

#include <optional>

#include "console/console.h"
#include "verify/verifyJson.h"

namespace {

void send(const FileReporting& reporting) {
    if (reporting.json && reporting.sendJson) reporting.sendJson(*reporting.json);
}

}  // namespace

void FileRun::start(const RecordingReport& known) {
    if (started) return;
    started = true;
    if (reporting.json) jsonFileStart(*reporting.json, known);
    if (reporting.text && reporting.detail >= linePerLoad) say("%s", headLine(known).c_str());
}

Diagnosis FileRun::take(const RecordingReport& known, LoadRecord& load, bool fileEnded) {
    start(known);
    int index = static_cast<int>(verdict.loads);
    std::optional<Comparison> comparison;
    if (reporting.sent && !reporting.sent->empty()) {
        const std::vector<SentLoad>& sent = *reporting.sent;
        comparison = compareLoad(load, index, static_cast<size_t>(index) < sent.size() ? &sent[index] : nullptr);
        // Adds 1 when a difference was found; a load beyond the last image counts as one too.
        verdict.differences += !comparison->difference.empty();
    }
    const Comparison* compared = comparison ? &*comparison : nullptr;
    Diagnosis diagnosis = diagnoseLoad(known, load, index, fileEnded);
    if (reporting.json) jsonLoad(*reporting.json, known, load, diagnosis, compared);
    if (reporting.text) say("%s", loadText(known, load, index, reporting.detail, compared).c_str());
    noteChainLoad(chain, known, load, index, fileEnded);
    addLoad(verdict, known, load, fileEnded);
    if (reporting.keepLoads) {
        // Done after the comparison and the reports, which read the load; the move then leaves the
        // caller's load emptied.
        if (!reporting.keepData) load.data.clear();
        kept.push_back(std::move(load));
    }
    send(reporting);
    return diagnosis;
}

LoadSink FileRun::sink() {
    // Captures `this`, so the FileRun must stay in place and outlive the sink.
    return [this](const RecordingReport& known, LoadRecord& load, bool fileEnded) { take(known, load, fileEnded); };
}

VerifyStatus FileRun::finish(Totals& totals) {
    if (!report.error.empty()) {
        sayError("romsong: %s\n", report.error.c_str());
        if (reporting.json) jsonUnreadable(*reporting.json, report.name, report.error);
        send(reporting);
        ++totals.files;
        ++totals.unreadable;
        return unreadable;
    }
    // A recording without a load has no head yet; after a load this does nothing.
    start(report);
    if (reporting.sent) {
        const std::vector<SentLoad>& sent = *reporting.sent;
        // Images are matched to loads by position: with 3 images and 2 loads, the third is not
        // found.
        for (size_t i = verdict.loads; i < sent.size(); ++i) verdict.imagesNotFound.push_back(sent[i].image);
    }
    FileVerdict judged = judgeFile(report, verdict, reporting.strict);
    if (reporting.json) jsonFileEnd(*reporting.json, report, verdict, judged, chain.isTest ? &chain : nullptr);
    if (reporting.text) say("%s", endText(report, verdict, judged, reporting.detail).c_str());
    if (reporting.text && chain.isTest) say("%s", chainText(report, chain).c_str());
    send(reporting);
    countFile(totals, judged);
    return judged.verified() ? allVerified : notVerified;
}
