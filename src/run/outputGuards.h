// The checks a run makes before it writes anything.
#pragma once

#include "options/options.h"

// Refuses a run in which an output file would replace one of its own images.
void refuseOverwritingImages(const Options& options);
// Five or more files are made only when the user says so.
void confirmManyFiles(const Options& options);
