/*
 * Builds indented JSON by appending to one string. Each value passes through beforeValue, which
 * writes the comma, line break and indent its place needs, or nothing right after a key. Begin and
 * end calls must pair up, since close reads and pops the innermost level.
 */
#include "console/json.h"

#include <cmath>
#include <cstdio>

#include "console/utf8.h"

std::string jsonQuoted(std::string_view bytes) {
    std::string out = "\"";
    for (char c : asUtf8(bytes)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void JsonWriter::beforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (levels.empty()) return;
    // The second member of an outermost object gets a comma, a line break and two spaces.
    text += levels.back() ? ",\n" : "\n";
    levels.back() = true;
    text.append(2 * levels.size(), ' ');
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    text += jsonQuoted(name) + ": ";
    afterKey = true;
    return *this;
}

void JsonWriter::open(char bracket) {
    beforeValue();
    text += bracket;
    levels.push_back(false);
}

void JsonWriter::close(char bracket) {
    // A container that got no value closes on the same line, as "[]" or "{}".
    bool holdsValues = levels.back();
    levels.pop_back();
    if (holdsValues) {
        text += '\n';
        text.append(2 * levels.size(), ' ');
    }
    text += bracket;
    if (levels.empty()) text += '\n';
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('['); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::string(std::string_view bytes) {
    beforeValue();
    text += jsonQuoted(bytes);
}

void JsonWriter::integer(long long value) {
    beforeValue();
    text += std::to_string(value);
}

void JsonWriter::number(double value, int decimals) {
    // Tested before beforeValue, because null() calls it too and a second call would add a stray
    // separator.
    if (!std::isfinite(value)) return null();
    beforeValue();
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    text += digits;
}

void JsonWriter::boolean(bool value) {
    beforeValue();
    text += value ? "true" : "false";
}

void JsonWriter::null() {
    beforeValue();
    text += "null";
}
