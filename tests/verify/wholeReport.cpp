/*
 * Passes a finished report's loads, in order, through the verifier's per-load functions, then
 * judges the file on the verdict they add up to. The yes-or-no answer, the text and the JSON all
 * get that judgement from the same two calls, so they agree.
 */
#include "verify/wholeReport.h"

#include "verify/textReport.h"
#include "verify/verifyJson.h"

Verdict verdictOf(const RecordingReport& report) {
    Verdict verdict;
    // Three loads pass false, false, true; with none, the verdict stays as constructed and is
    // still judged.
    for (size_t i = 0; i < report.loads.size(); ++i) addLoad(verdict, report, report.loads[i], i + 1 == report.loads.size());
    return verdict;
}

bool verified(const RecordingReport& report) { return judgeFile(report, verdictOf(report), false).verified(); }

std::string textReportOf(const RecordingReport& report) {
    std::string text = headLine(report);
    for (size_t i = 0; i < report.loads.size(); ++i) {
        text += loadText(report, report.loads[i], static_cast<int>(i), linePerLoad, nullptr);
    }
    Verdict verdict = verdictOf(report);
    return text + endText(report, verdict, judgeFile(report, verdict, false), linePerLoad);
}

std::string verifyJsonOf(const std::vector<RecordingReport>& reports) {
    JsonWriter json;
    jsonDocumentStart(json);
    // Outlives the loop, since the document's end needs the counts of all the files.
    Totals totals;
    for (const RecordingReport& report : reports) {
        jsonFileStart(json, report);
        for (size_t i = 0; i < report.loads.size(); ++i) {
            bool last = i + 1 == report.loads.size();
            jsonLoad(json, report, report.loads[i], diagnoseLoad(report, report.loads[i], static_cast<int>(i), last), nullptr);
        }
        // A second pass over the loads: writing them above adds nothing to a verdict.
        Verdict verdict = verdictOf(report);
        FileVerdict judged = judgeFile(report, verdict, false);
        jsonFileEnd(json, report, verdict, judged);
        countFile(totals, judged);
    }
    jsonDocumentEnd(json, totals);
    return json.text;
}
