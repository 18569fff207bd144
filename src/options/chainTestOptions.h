// --chain-test: in place of converting images, the test file of every setting worth
// trying is written, to find the fastest one a user's player and cable carry.
#pragma once

#include "options/options.h"

void setChainTest(const char* value, Options& options);
// Once every option and group is read: the test takes no image, and its loads are drawn
// at 44100 Hz or more.
void settleChainTestOptions(const Options& options);
