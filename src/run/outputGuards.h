// The checks a run makes before it writes anything, so that no run loses a file it
// did not mean to replace.
#pragma once

#include "options/options.h"

// Refuses a group that names no image ("", "+"): a script's unset variable.
void refuseGroupsWithoutImages(const Options& options);
// Refuses a run in which an output would replace one of its own images, by any path.
void refuseOverwritingImages(const Options& options);
// Refuses a run in which two groups would write the same output.
void refuseSharedOutputs(const Options& options);
// Five or more files are made only when the user says so.
void confirmManyFiles(const Options& options);
