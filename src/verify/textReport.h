// The verifier's text for a person, written as the file is read: a line naming the file,
// a line per load (more at higher detail levels), the verdict, and for a file that did
// not verify, where, the likely cause and the next step.
#pragma once

#include <string>

#include "verify/verdict.h"

// How much the text shows: 0 the verdict alone, 1 a line per load, 2 each load's cycles
// and margin, 3 a line per page.
constexpr int verdictOnly = 0, linePerLoad = 1, loadDetails = 2, linePerPage = 3;

// "a.wav: 44100 Hz, mono", printed before its first load.
std::string headLine(const RecordingReport& report);
std::string loadText(const RecordingReport& report, const LoadRecord& load, int index, int detail,
                     const Comparison* comparison);
// The verdict line, then the lines that say why a file failed.
std::string endText(const RecordingReport& report, const Verdict& verdict, const FileVerdict& judged, int detail);
// "19 files: 17 verified, 1 marginal, 1 not verified".
std::string totalLine(const Totals& totals);
