// The texts that --help, --version and a command line without a load group print.
#pragma once

constexpr const char* programVersion = "4.0";

// The usage text, as printed when no load group is given.
void printUsage();
// What --help adds behind the usage text: the long options.
void printLongOptions();
