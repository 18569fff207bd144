// The report of a run, for scripts: every group with its output, status and play time,
// and every image it sent with its identity and header values, as JSON. Its form is
// described by doc/report.schema.json.
#pragma once

#include <string>
#include <vector>

#include "options/options.h"
#include "run/groupRecord.h"

std::string runReportJson(const Options& options, const std::vector<GroupRecord>& records);
