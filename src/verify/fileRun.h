// One recording verified: reported load by load as it is read, on the console and in the
// JSON document, then its verdict. --verify, --listen and the web page each report a
// recording through it.
#pragma once

#include <vector>

#include "console/json.h"
#include "verify/chainReport.h"
#include "verify/compareImage.h"
#include "decode/recordingDecoder.h"
#include "verify/textReport.h"

// What is made of the file as it is read.
struct FileReporting {
    int detail = linePerLoad;      // of the text report
    bool text = true;              // the text report goes to the console
    JsonWriter* json = nullptr;    // the file's part of the JSON document goes here, when wanted
    void (*sendJson)(JsonWriter& json) = nullptr;  // sends it on after each load and at the end
    bool strict = false;           // a marginal file counts as not verified
    const std::vector<SentLoad>* sent = nullptr;  // what the images named send, to compare with
    bool keepLoads = false;        // the loads are kept (for --decode and --plot) ...
    bool keepData = false;         // ... with their bytes (for --decode)
};

struct FileRun {
    FileReporting reporting;
    RecordingReport report;  // its name set before it is read
    Verdict verdict;
    bool started = false;
    std::vector<LoadRecord> kept;
    ChainFindings chain;  // of a recording of the chain test

    // The file's head line and JSON head, once, with its first load or at its end: the
    // channel read is known by then.
    void start(const RecordingReport& known);
    // A load as it ends: compared, reported and counted into the verdict. Returns its own
    // failure, none when it verified.
    Diagnosis take(const RecordingReport& known, LoadRecord& load, bool fileEnded);
    // Hands the loads to take as the recording is read.
    LoadSink sink();
    // Once it is read: its verdict reported (or why it could not be read) and counted into
    // the totals. Returns the file's status.
    VerifyStatus finish(Totals& totals);
};
