#include "console/utf8.h"

namespace {

// The lead bytes of the well-formed sequences of two to four bytes, and the range of the
// second byte after each; every later byte is 80 to BF. The narrow second bytes leave out
// overlong forms (after E0, F0), surrogates (after ED) and code points past U+10FFFF
// (after F4); C0, C1 and F5 to FF lead nothing.
struct LeadBytes {
    unsigned first, last;  // the leads of this row
    size_t length;         // of the whole sequence
    unsigned low, high;    // the second byte's range
};
constexpr LeadBytes leadBytes[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the well-formed sequence at text[at], 0 when there is none.
size_t sequenceAt(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    unsigned lead = byte(0);
    if (lead < 0x80) return 1;
    for (const LeadBytes& row : leadBytes) {
        if (lead < row.first || lead > row.last) continue;
        if (byte(1) < row.low || byte(1) > row.high) return 0;
        for (size_t i = 2; i < row.length; ++i) {
            if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
        }
        return row.length;
    }
    return 0;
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
