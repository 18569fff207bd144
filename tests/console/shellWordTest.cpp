// Names in the commands the program suggests, written so that the shell gives them back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

#include "console/shellWord.h"

namespace {

const char* const names[] = {
    "game.bin", "roms/Ms. Pac-Man (USA).bin", "My Rec (1).m4a", "River Raid (Activision) [!].bin", "Mr. Do! (1983).a26",
    "it's.bin", "''", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.bin", "$HOME*.bin", "a\"b`c\\d;e&f|g<h>i", "~x", "", "-f4",
};

TEST(ShellWord, PlainNamesStandAsTheyAre) {
    EXPECT_EQ(shellWord("game.bin"), "game.bin");
    EXPECT_EQ(shellWord("roms/caf\xC3\xA9-1.bin"), "roms/caf\xC3\xA9-1.bin");
    EXPECT_EQ(shellWord("My Rec (1).m4a"), "'My Rec (1).m4a'");
    EXPECT_EQ(shellWord("it's"), "'it'\\''s'");
    EXPECT_EQ(shellWord(""), "''");
}

// The shell itself reads each word back to the name it was made from.
TEST(ShellWord, TheShellReadsBackTheName) {
    for (const char* name : names) {
        std::string command = "printf %s " + shellWord(name);
        std::FILE* shell = popen(command.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string back;
        for (int c; (c = std::fgetc(shell)) != EOF;) back += static_cast<char>(c);
        EXPECT_EQ(pclose(shell), 0) << name;
        EXPECT_EQ(back, name);
    }
}

}  // namespace
