// The single-letter options: each one argument, its value joined to the letter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options/options.h"

// A letter option and what its value is ("one digit"; "" for none), for the shell's
// completion.
struct LetterForm {
    char letter;
    const char* form;
};
std::vector<LetterForm> letterOptionForms();
// Whether some option has this letter.
bool isOptionLetter(char letter);
// Why a letter's text is refused: the message, and a hint at the form the option takes.
struct LetterRefusal {
    std::string message;  // "Illegal control byte value!\n"
    std::string hint;     // "-c takes two hex digits joined to the letter, as in -cE6; ..."
};
// Takes the option of `letter` (one isOptionLetter knows) with the text behind it into the
// options, or tells why not. It prints nothing: what it tells is letterOptionLine's.
std::optional<LetterRefusal> takeLetterOption(char letter, const char* text, Options& options);
// The line the option of `letter` tells once taken into the options ("Control byte set to
// e6\n"), or nothing.
std::string letterOptionLine(char letter, const Options& options);
// Handles the option of `letter` with the text behind it and prints its line, or ends the
// run with its message and, on the error stream, "romsong: " and the hint.
void handleLetterOption(char letter, const char* text, Options& options);
