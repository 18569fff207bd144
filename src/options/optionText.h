// Reading an option's text by the formatted-input rules: leading white space skipped, a
// number read only as far as it goes and within a width, no number when the text does
// not begin like one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

constexpr size_t anyWidth = static_cast<size_t>(-1);

bool isBlank(char c);
bool allBlank(const char* text);
// Within `width` characters after the white space: an optional sign (when allowed) and
// the digits of the base. Base 0 reads octal after a leading 0 and decimal otherwise.
std::optional<long> readInteger(const char* text, size_t width, int base, bool signAllowed);
// A number in the usual text forms, held in single precision.
std::optional<float> readFloat(const char* text);
// The whole text from its first character that is not white space: a name may hold blanks.
std::string readFileName(const char* text);
