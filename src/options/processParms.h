// The command line: options into the record, every other argument a queued load group.
#pragma once

#include "options/parms.h"

// Fills parms and its queue from the command line. Returns 0 when a load group was
// queued; otherwise prints the usage text and ends the process with status 0. A rejected
// option ends the process with status 1.
int processParms(int argc, char** argv, Parms& parms);
// The usage text, as printed when no load group is given.
void printUsage();
