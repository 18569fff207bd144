// The checks a run makes before it writes anything, so that no run loses a file it
// did not mean to replace.
#pragma once

#include <vector>

#include "options/options.h"
#include "run/groupPlan.h"

// Refuses a group that names no image ("", "+"): a script's unset variable.
void refuseGroupsWithoutImages(const std::vector<GroupPlan>& plans);
// Refuses a group whose output would be named after an image that is standard input ("-")
// or a stream (/dev/stdin): "-.wav", or a file placed in /dev.
void refuseOutputsNamedAfterStreams(const Options& options, const std::vector<GroupPlan>& plans);
// Refuses a run in which an output would replace one of its own images, by any path, or
// would be a folder, or standard output by another name while several groups are written.
void refuseOverwritingImages(const std::vector<GroupPlan>& plans, const FileKeys& keys);
// Refuses a run in which two groups would write the same output.
void refuseSharedOutputs(const std::vector<GroupPlan>& plans, const FileKeys& keys);
// Refuses a name that asks for compressed audio (.flac, .ogg, .mp3) with raw output, or at
// a rate its form has not.
void refuseCodedOutputsItCannotWrite(const Options& options, const std::vector<GroupPlan>& plans);
// Tells, on the error stream, of an -o prefix of several groups that ends in an audio
// file's extension (-ox.wav writes x.wava.wav): likely meant as one file or a folder.
void warnOfPrefixLikeAName(const Options& options);
// Five or more files are made only when the user says so; an image read from standard
// input leaves no way to answer but --yes, and an archive of several images makes a file
// for each.
void confirmManyFiles(const Options& options, const std::vector<GroupPlan>& plans);
