// The conversion run: every load group into one output file, one load per image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options/options.h"

// What a run holds in memory in place of files, for the web page: each output, whole (the
// last one written stays), and the report --report asks for, whatever its name.
struct RunMemory {
    std::vector<uint8_t> audio;
    std::string report;
};
// Converts every group of the options; returns the exit status. With `memory` the outputs
// and the report go there, not into files.
int convertGroups(const Options& options, RunMemory* memory = nullptr);
