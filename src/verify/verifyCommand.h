// romsong --verify and --decode: check recordings of the load signal, and turn them back
// into images.
#pragma once

#include "options/verifyOptions.h"  // wantsVerifyCommand

// Runs it and returns the exit status: 0 every file verified, 1 any did not, 2 a file
// could not be read or written, or the command line is wrong.
int runVerifyCommand(int argc, char** argv);
