// A run over a whole collection: with --keep-going a group that fails is abandoned with
// its message and the run goes on with the next; the summary line and status at the end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "options/options.h"
#include "run/groupRecord.h"

// Runs one group's conversion, which fills `record`. With keepGoing a failure inside it
// (fail has printed the message and dropped the unfinished output) marks the record
// failed with that message and returns; without, a failure ends the process as always.
void convertRecoverably(bool keepGoing, GroupRecord& record, const std::function<void()>& convert);

// "3 converted, 1 skipped, 2 failed" and a newline.
std::string summaryLine(const std::vector<GroupRecord>& records);
// 1 when any group failed, else 0.
int collectionStatus(const std::vector<GroupRecord>& records);
