// The command line: options into the record, every other argument a load group.
#pragma once

#include "options/options.h"

// The options of the command line. Without a load group it prints the usage text and ends
// the process with status 0; a rejected option ends it with status 1.
Options parseOptions(int argc, char** argv);
