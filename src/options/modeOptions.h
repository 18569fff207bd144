// Which options each way of running takes: converting to files (the default), playing on
// the sound card (--play) and listening to it (--listen).
#pragma once

#include "options/options.h"

// Refuses the first option written that the run's mode does not take, with the mode's
// reason: "ERROR: --listen records from the sound card and verifies what it hears:
// --report does not apply".
void refuseOptionsTheModeDoesNotTake(const Options& options);
