// The signal's choices, read from the command line's record.
#pragma once

#include "options/options.h"
#include "signal/signalChoices.h"

SignalChoices signalChoicesOf(const Options& options);
