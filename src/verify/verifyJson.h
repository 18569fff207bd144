// The verifier's JSON document, written as the files are read: the parts below follow one
// another in one JsonWriter. Its form is described by doc/verify.schema.json.
#pragma once

#include <string>

#include "console/json.h"
#include "verify/chainReport.h"
#include "verify/verdict.h"

// The document's head, up to its list of files.
void jsonDocumentStart(JsonWriter& json);
// A file, its head up to its list of loads.
void jsonFileStart(JsonWriter& json, const RecordingReport& report);
// A load, with what comparing it with an image found when it was compared.
void jsonLoad(JsonWriter& json, const RecordingReport& report, const LoadRecord& load, const Diagnosis& diagnosis,
              const Comparison* comparison);
// The file's end: its verdict and why, and for a recording of the chain test what it
// found of the chain.
void jsonFileEnd(JsonWriter& json, const RecordingReport& report, const Verdict& verdict, const FileVerdict& judged,
                 const ChainFindings* chain = nullptr);
// A file that could not be read, whole.
void jsonUnreadable(JsonWriter& json, const std::string& name, const std::string& error);
void jsonDocumentEnd(JsonWriter& json, const Totals& totals);
