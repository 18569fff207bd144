// A picture of a recording's bit cycles: a histogram of their lengths with the 0/1
// decision and both means marked, and the margin of every page along the recording.
#pragma once

#include <string>

#include "decode/loadRecord.h"

std::string svgPlot(const RecordingReport& report);
