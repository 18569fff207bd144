// romsong --verify and --decode: check recordings of the load signal, and turn them back
// into images.
#pragma once

// Whether the command line asks for this command: --verify or --decode stands among the
// options before the first file.
bool wantsVerifyCommand(int argc, char** argv);
// Runs it and returns the exit status: 0 every file verified, 1 any did not, 2 a file
// could not be read or written, or the command line is wrong.
int runVerifyCommand(int argc, char** argv);
