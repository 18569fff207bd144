// The single-letter options: each one argument, its value joined to the letter.
#pragma once

#include "options/options.h"

// Whether some option has this letter.
bool isOptionLetter(char letter);
// Handles the option of `letter` with the text behind it, or ends the run with its message
// and, on the error stream, a hint at the form the option takes.
void handleLetterOption(char letter, const char* text, Options& options);
