/*
 * Judges a file's opening bytes by two independent checks: a search through a table of signatures,
 * and a scan for control bytes.
 */
#include "recording/fileKind.h"

#include <cstring>

namespace {

struct Kind {
    const char* magic;  // the first bytes
    // Must not exceed the bytes magic holds, as memcmp reads this many from both sides.
    size_t length;
    const char* name;
};

// One row a kind, by the bytes that open such a file.
constexpr Kind kinds[] = {
    {"\xFF\xD8\xFF", 3, "a JPEG picture"},
    {"\x89PNG\r\n\x1A\n", 8, "a PNG picture"},
    {"GIF8", 4, "a GIF picture"},
    {"PK\x03\x04", 4, "a ZIP archive"},
    {"PK\x05\x06", 4, "a ZIP archive"},
    {"\x1F\x8B", 2, "a gzip archive"},
    {"7z\xBC\xAF\x27\x1C", 6, "a 7-Zip archive"},
    {"Rar!", 4, "a RAR archive"},
    {"%PDF", 4, "a PDF document"},
};

}  // namespace

bool isText(const uint8_t* head, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = head[i];
        // The byte is unsigned, so 0x80 and up pass: C3 A9, a UTF-8 letter, counts as text.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (c == 0x7F) return false;
    }
    return size > 0;
}

std::optional<std::string> kindOfFile(const uint8_t* head, size_t size) {
    for (const Kind& kind : kinds) {
        // Testing size first keeps memcmp inside head: the three bytes "GIF" match no row.
        if (size >= kind.length && std::memcmp(head, kind.magic, kind.length) == 0) return std::string(kind.name);
    }
    return std::nullopt;
}
