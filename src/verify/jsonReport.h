// The report of every recording as one JSON document.
#pragma once

#include <string>
#include <vector>

#include "verify/report.h"

std::string jsonReport(const std::vector<RecordingReport>& reports);
