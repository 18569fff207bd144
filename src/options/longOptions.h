// The long options, before the first load group: "--name", "--name value" or
// "--name=value". Each is beyond what the letters do and changes nothing when absent.
#pragma once

#include <vector>

#include "options/longOptionGrammar.h"
#include "options/options.h"

// The long options of a conversion, in the order --help gives them.
std::vector<KnownOption> conversionLongOptions();
// How many arguments the long option argv[at] takes (itself and a value standing apart),
// 0 when argv[at] is no long option.
int longOptionArguments(int argc, char** argv, int at);
// Whether the long options before the first load group send the report to standard output
// ("--report -"), so that console text moves to standard error from the first message on.
bool reportGoesToStandardOutput(int argc, char** argv);
// Handles argv[at] when it is a long option, with the value it takes (the rest after '='
// or the next argument). Returns how many arguments it used: 0 when argv[at] does not begin
// with "--". An unknown name ends the run with the known option nearest to it.
int handleLongOption(int argc, char** argv, int at, Options& options);
