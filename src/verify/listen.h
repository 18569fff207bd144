// romsong --listen: the load signal recorded from the sound card's input (a phone or a
// player playing into the line-in) and verified as it arrives, as --verify reads a file.
#pragma once

#include "options/options.h"

// Shows the input's level until a load begins, then each load (and its pages) as it comes,
// and the verdict once the signal has ended (a load heard, then a few seconds of quiet or a
// tone that goes on), after ten minutes with no load, or on an interrupt (Ctrl-C). With -o
// the recording is also kept, written whole (one of no samples is not). Returns the exit
// status: 0 verified, 1 not (or no sound card).
int listenAndVerify(const Options& options);
