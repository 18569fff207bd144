// The texts that --help, --version and a command line without a load group print.
#pragma once

constexpr const char* programVersion = "4.0";

// The command lines of --verify and --decode, in --help and after a wrong one.
constexpr const char* verifyUsage =
    "usage: romsong --verify [--json] [--plot FILE.svg] [--channel left|right|mix] FILE...\n"
    "       romsong --decode [--json] [--plot FILE.svg] [--channel left|right|mix] [-oNAME] FILE...\n";

// The usage text, as printed when no load group is given.
void printUsage();
// What --help adds behind the usage text: the long options.
void printLongOptions();
