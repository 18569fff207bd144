// The conversion run: every load group into one output file, one load per image.
#pragma once

#include "options/options.h"

// Runs the whole conversion for the command line; returns the exit status.
int runConversion(int argc, char** argv);
// Converts every group of the options; returns the exit status.
int convertGroups(const Options& options);
