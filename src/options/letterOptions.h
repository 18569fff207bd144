// The single-letter options: each one argument, its value joined to the letter.
#pragma once

#include "options/options.h"

// Handles the option of `letter` with the text behind it, or ends the run with its message.
void handleLetterOption(char letter, const char* text, Options& options);
