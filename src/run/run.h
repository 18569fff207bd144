// The conversion run: every load group into one output file, one load per image.
#pragma once

#include <cstdint>
#include <vector>

#include "options/options.h"

// Runs the whole conversion for the command line (or --listen); returns the exit status.
int runConversion(int argc, char** argv);
// Converts every group of the options; returns the exit status. With `memory` each output
// is held there, whole, in place of its file (the last one written stays).
int convertGroups(const Options& options, std::vector<uint8_t>* memory = nullptr);
