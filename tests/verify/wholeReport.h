// The verifier's reports of recordings already read whole, for the tests and the fuzzers:
// the program itself reports a recording load by load as it is read.
#pragma once

#include <string>
#include <vector>

#include "verify/verdict.h"

// The verdict over every load a report holds, the last ended with the file.
Verdict verdictOf(const RecordingReport& report);
bool verified(const RecordingReport& report);
// The text at one line per load.
std::string textReportOf(const RecordingReport& report);
// The JSON document of the reports.
std::string verifyJsonOf(const std::vector<RecordingReport>& reports);
