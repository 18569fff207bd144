/*
 * Passes a word of plain bytes through and puts any other whole within single quotes.
 */
#include "console/shellWord.h"

#include <cctype>
#include <string_view>

namespace {

bool plainForTheShell(unsigned char c) {
    return std::isalnum(c) || c >= 0x80 || std::string_view("_./@%+=:,-").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string shellWord(const std::string& text) {
    // Empty text is quoted as '', or the shell would see no argument.
    bool plain = !text.empty();
    for (unsigned char c : text) plain = plain && plainForTheShell(c);
    if (plain) return text;
    std::string quoted = "'";
    // A quote closes the quoting, follows escaped, and reopens it: it's gives 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
