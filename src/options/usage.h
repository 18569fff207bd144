// The texts that --help, --version and a command line without a load group print.
#pragma once

#include <string>

#include "options/programVersion.h"

// The usage text, as printed when no load group is given.
void printUsage();
// What --help adds behind the usage text: the long options.
void printLongOptions();
// The command lines of --verify and --decode, in --help and after a wrong one.
std::string verifyUsage();
// The texts of --help and --version.
void printHelp();
void printVersion();
// --help and --version: the text, then the end of the run.
[[noreturn]] void showHelp();
[[noreturn]] void showVersion();
// Whether a text asked for on standard output (the usage, the version, the device list)
// got there; when standard output was closed, the reason is said on the error stream.
bool textArrived();
// Ends the run once such a text is printed: status 0, or 1 when it went nowhere.
[[noreturn]] void endAfterText();
