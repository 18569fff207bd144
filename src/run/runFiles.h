// The files a run writes beside its outputs once every group is done: the playlist
// (--playlist) and the report (--report). Each is written whole under a hidden temporary
// name beside it and renamed into place, so that none is ever left half written.
#pragma once

#include <vector>

#include "options/options.h"
#include "run/groupRecord.h"

// Refuses, before anything is written, a playlist or report that would take the place of
// an image or an output of the run, or of each other, and a report on standard output
// when the audio goes there.
void refuseClashingRunFiles(const Options& options);
// Writes the playlist and the report the options ask for; a file that cannot be written
// ends the run with status 1.
void writeRunFiles(const Options& options, const std::vector<GroupRecord>& records);
