// Text for files that promise UTF-8 (the playlist, the report), from names that are only
// bytes to the system.
#pragma once

#include <string>
#include <string_view>

// The text with every byte that begins no well-formed UTF-8 sequence replaced by U+FFFD.
std::string asUtf8(std::string_view text);
// Whether the text is well-formed UTF-8 without control characters: a line of it shows
// exactly the bytes it holds.
bool isPrintableUtf8(std::string_view text);
