// The texts that --help, --version and a command line without a load group print.
#pragma once

constexpr const char* programVersion = "4.0";

// The usage text, as printed when no load group is given.
void printUsage();
// What --help adds behind the usage text: the long options.
void printLongOptions();
// --help and --version: the text, then the end of the run.
[[noreturn]] void showHelp();
[[noreturn]] void showVersion();
// Ends the run once a text asked for on standard output is printed (the usage, the
// version, the device list): status 0, or 1 with the reason when standard output was
// closed and the text went nowhere.
[[noreturn]] void endAfterText();
