// The console's account of a verified recording: one block per load, one final line.
#pragma once

#include <string>

#include "verify/report.h"

std::string textReport(const RecordingReport& report);
// The final line alone, without its newline.
std::string verdictLine(const RecordingReport& report);
// Where the cycle closest to the decision lies, as "load 1 page 5/16" or "load 1 header".
std::string recordName(const RecordingReport& report, int load, int record);
