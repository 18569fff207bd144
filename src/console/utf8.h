// Text for files that promise UTF-8 (the playlist, the report), from names that are only
// bytes to the system.
#pragma once

#include <string>
#include <string_view>

// The text with every byte that begins no well-formed UTF-8 sequence replaced by U+FFFD.
std::string asUtf8(std::string_view text);
// Whether the text is well-formed UTF-8 without control characters (U+0000 to U+001F,
// U+007F to U+009F): a line of it shows exactly the bytes it holds.
bool isPrintableUtf8(std::string_view text);
// The text as one line shows it safely: line breaks and tabs become blanks, and every other
// control character, like each byte that begins no well-formed sequence, U+FFFD; an escape
// sequence in a name would otherwise reach the screen of whoever shows it.
std::string oneLineUtf8(std::string_view text);
