// The checks a run makes before it writes anything, so that no run loses a file it
// did not mean to replace.
#pragma once

#include <string>

#include "options/options.h"

// A file's identity for comparison: the file itself when it exists, whatever path leads
// to it (a hard link, a bind mount, a symbolic link), else its path made absolute.
std::string fileKey(const std::string& path);
// Refuses a group that names no image ("", "+"): a script's unset variable.
void refuseGroupsWithoutImages(const Options& options);
// Refuses a run in which an output would replace one of its own images, by any path.
void refuseOverwritingImages(const Options& options);
// Refuses a run in which two groups would write the same output.
void refuseSharedOutputs(const Options& options);
// Five or more files are made only when the user says so.
void confirmManyFiles(const Options& options);
