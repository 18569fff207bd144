/*
 * Turns the text behind an option into an integer, a float or a file name; the number readers
 * return nothing when the text does not begin with a number, and leave what follows it unread.
 */
#include "options/optionText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above base 16, so any other character, the terminating NUL included, ends the digit loop.
    return 99;
}

}  // namespace

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool allBlank(const char* text) { return std::all_of(text, text + std::strlen(text), isBlank); }

std::optional<long> readInteger(const char* text, size_t width, int base, bool signAllowed) {
    while (isBlank(*text)) ++text;
    // Blanks skipped above do not count toward the width, but a sign does: "-5" at width 1 reads
    // no digit and gives no number.
    size_t used = 0;
    bool negative = false;
    if (signAllowed && used < width && (*text == '+' || *text == '-')) {
        negative = *text++ == '-';
        ++used;
    }
    if (base == 0) base = *text == '0' ? 8 : 10;
    long value = 0;
    size_t digits = 0;
    for (; used < width && digitValue(*text) < base; ++text, ++used, ++digits) {
        value = std::min(value * base + digitValue(*text), 1000000000L);  // far beyond every bound
    }
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
}

std::optional<float> readFloat(const char* text) {
    char* end = nullptr;
    float value = std::strtof(text, &end);
    if (end == text) return std::nullopt;
    return value;
}

std::string readFileName(const char* text) {
    while (isBlank(*text)) ++text;
    return text;
}
