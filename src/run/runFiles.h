// The files a run writes beside its outputs once every group is done: the playlist
// (--playlist) and the report (--report). Each is placed as every output is, and written
// whole, so that none is ever left half written.
#pragma once

#include <string>
#include <vector>

#include "options/options.h"
#include "run/groupPlan.h"
#include "run/groupRecord.h"

// Whether the run keeps what it learns of each image: only a playlist or report asks.
bool wantsImageRecords(const Options& options);
// Refuses, before anything is written or played, a playlist or report that would take the
// place of an image or an output of the run, or of each other (standard output included),
// that is a folder, or whose folder is missing; a report held in memory takes no place.
void refuseClashingRunFiles(const Options& options, const FileKeys& keys, bool reportInMemory);
// Writes the playlist and the report the options ask for, the report into `reportMemory`
// when given; a file that cannot be written ends the run with status 1.
void writeRunFiles(const Options& options, const std::vector<GroupRecord>& records, std::string* reportMemory);
