// --chain-test: the test file written in place of converting images.
#pragma once

#include "options/options.h"
#include "run/run.h"

// Writes the chain test into the output the options name (chain.wav by default), in
// the form they ask for, and tells what to do with it; returns the exit status. With
// `memory` the file goes there.
int writeChainTest(const Options& options, RunMemory* memory);
