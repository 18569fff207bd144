#include "console/utf8.h"

namespace {

// The length of the well-formed sequence at text[at], 0 when there is none: overlong
// forms, surrogates and code points past U+10FFFF are not well-formed.
size_t sequenceAt(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0) return 0;
    // The second byte's range narrows after E0, ED, F0 and F4.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Whether the well-formed sequence at text[at] is a control character: U+0000 to U+001F,
// U+007F, or U+0080 to U+009F (C2 80 to C2 9F).
bool isControl(std::string_view text, size_t at, size_t length) {
    auto c = static_cast<unsigned char>(text[at]);
    if (length == 1) return c < 0x20 || c == 0x7F;
    return length == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
}

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string asUtf8(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t length = sequenceAt(text, at);
        out += length ? text.substr(at, length) : replacement;
        at += length ? length : 1;
    }
    return out;
}

bool isPrintableUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t length = sequenceAt(text, at);
        if (length == 0 || isControl(text, at, length)) return false;
        at += length;
    }
    return true;
}

std::string oneLineUtf8(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t length = sequenceAt(text, at);
        char c = text[at];
        if (length == 1 && (c == '\n' || c == '\r' || c == '\t')) {
            out += ' ';
        } else {
            out += length && !isControl(text, at, length) ? text.substr(at, length) : replacement;
        }
        at += length ? length : 1;
    }
    return out;
}
