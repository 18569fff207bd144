// Names that are only bytes, made fit for the UTF-8 of the playlist and the report.
#include <gtest/gtest.h>

#include "console/utf8.h"

namespace {

struct Case {
    std::string bytes;
    std::string text;
};

TEST(Utf8, IllFormedBytesBecomeTheReplacementCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"game.bin", "game.bin"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAE"},  // 2, 3 and 4 bytes
        {"caf\xE9.bin", "caf" + replacement + ".bin"},         // Latin-1
        {"\xC0\xAF", replacement + replacement},                // overlong '/'
        {"\xED\xA0\x80", replacement + replacement + replacement},  // a surrogate
        {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // past U+10FFFF
        {"end\xE2\x82", "end" + replacement + replacement},     // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(asUtf8(c.bytes), c.text) << c.bytes;
}

// Titles shown on one line: no control character reaches the screen, every other
// character stays, the non-breaking space U+00A0 beside the control characters included.
TEST(Utf8, OneLineShowsNoControlCharacter) {
    const std::string replacement = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"two\nlines\r\tend", "two lines  end"},
        {"\x1B[31mred", replacement + "[31mred"},                   // an escape sequence
        {"a\x7F\x01" "b", "a" + replacement + replacement + "b"},  // DEL and U+0001
        {"\xC2\x9B" "2J\xC2\x80", replacement + "2J" + replacement},  // U+009B, U+0080
        {"no\xC2\xA0" "break \xC3\xA9", "no\xC2\xA0" "break \xC3\xA9"},
        {"caf\xE9", "caf" + replacement},
    };
    for (const Case& c : cases) EXPECT_EQ(oneLineUtf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
