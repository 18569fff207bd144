// What the console shows at each detail level, captured exactly, backspaces included.
#include "testSupport.h"

#include "run/consoleLines.h"

namespace {

// Expected head for one input file with default bit lengths and header tone. The count sits on the
// first line alone, which lets the test with several groups swap that line and keep the rest.
const std::string summary =
    "Converting 1 file for use with the Cuttle Cart:\n"
    "  Using 44khz .wav format with a 1.00 second header tone\n"
    "  (zero bit/one bit) lengths = (6/10)\n";
// 34 is the 32 positions plus the two brackets, so this many backspaces put the cursor back on the
// opening bracket and the next meter overdraws the last.
const std::string backToStart(34, '\b');
// What ends a group's meter: 34 spaces wipe it, then the backspaces leave the cursor at the start
// of the emptied line.
const std::string clearedMeter = std::string(34, ' ') + backToStart;

// Needs filled between 0 and 32; a larger value would make the count of dashes negative, which
// std::string takes as a huge size and throws on.
std::string meter(int filled) {
    return "[" + std::string(filled, '*') + std::string(32 - filled, '-') + "]" + backToStart;
}

std::string meters(std::initializer_list<int> filled) {
    std::string all;
    for (int f : filled) all += meter(f);
    return all;
}

class Console : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        image2k = startingImage(2048, 1);
        writeFile("a.bin", image2k);
        // The third argument is the start address, chosen so that it shows up as $f123 in the
        // diagnostics block.
        Bytes image4k = startingImage(4096, 2, 0xF123);
        std::fill_n(image4k.begin(), 4 * 256, 0x00);  // pages 0 to 3 blank
        writeFile("b.bin", image4k);
    }
    Bytes image2k;
};

TEST_F(Console, LevelZeroPrintsNothing) {
    RunResult result = run({"-d0", "a.bin"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

TEST_F(Console, LevelOneShowsSummaryStatusAndMeter) {
    RunResult result = run({"a.bin"});
    // Integer division cuts the fraction: page 3 gives 3 * 32 / 7 = 13 and the last page, 7, gives
    // exactly 32.
    EXPECT_EQ(result.status, 0);
    // eight pages: page * 32 / 7 positions filled
    EXPECT_EQ(result.out, summary + "a.bin -> a.wav\n" + meters({0, 4, 9, 13, 18, 22, 27, 32}) + clearedMeter);

    // pages 0 to 3 blank: the first meter, after page 4 of 12 sent, shows 4 * 32 / 11
    result = run({"b.bin"});
    // The position is the page's number in the image while the divisor comes from the 12 pages
    // sent, so page 11 already gives 32. Pages 12 to 15 would give 34 and more and are held at 32,
    // hence the five full meters.
    EXPECT_EQ(result.out, summary + "b.bin -> b.wav\n" + meters({11, 14, 17, 20, 23, 26, 29, 32, 32, 32, 32, 32}) +
                              clearedMeter);
}

// The page count is of pages sent: 4096 / 256 = 16, less 4 blank ones, is 12, printed as $0c.
TEST_F(Console, LevelTwoAddsTheDiagnosticsBlock) {
    RunResult result = run({"-d2", "b.bin"});
    EXPECT_EQ(result.out, summary +
                              "b.bin -> b.wav\n"
                              "  Bankswitch type   = 4K\n"
                              "  File size         = 4096   Start address     = $f123\n"
                              "  Multi-Load byte   = $00    Page count        = $0c\n"
                              "  Control-byte      = $c8    Blank pages       = $04\n" +
                              meters({11, 14, 17, 20, 23, 26, 29, 32, 32, 32, 32, 32}) + clearedMeter);
}

TEST_F(Console, LevelThreeListsEveryPageInsteadOfTheMeter) {
    // Bytes 01 FF 01 FF ...: every page sums to 0, so its checksum is 0x55 less its
    // page&bank byte; the start address F000 (00 F0 in place of 01 FF at 7FC) makes the
    // last page's sum F0, and its checksum 55 - 1C - F0 = 49.
    Bytes image(2048);
    for (size_t i = 0; i < image.size(); ++i) image[i] = i % 2 ? 0xFF : 0x01;
    // The low byte goes first, so F000 is stored as 00 F0. The sum of that page drops from 0 to
    // F0, and 55 - 1C - F0 wraps below zero to 49 in one byte.
    putAddress(image, 0x7FC, 0xF000);
    writeFile("c.bin", image);
    RunResult result = run({"-d3", "c.bin"});
    // The page&bank byte is the page times 4 in bank 0, so page 7 gives 1c. Page 3 has checksum 55
    // - 0c = 49, the same as page 7 by a different way.
    std::string expected = summary +
                           "c.bin -> c.wav\n"
                           "  Bankswitch type   = 2K\n"
                           "  File size         = 2048   Start address     = $f000\n"
                           "  Multi-Load byte   = $00    Page count        = $08\n"
                           "  Control-byte      = $ca    Blank pages       = $00\n"
                           " - bank 00, page 00, page&bank byte 00, checksum 55\n"
                           " - bank 00, page 01, page&bank byte 04, checksum 51\n"
                           " - bank 00, page 02, page&bank byte 08, checksum 4d\n"
                           " - bank 00, page 03, page&bank byte 0c, checksum 49\n"
                           " - bank 00, page 04, page&bank byte 10, checksum 45\n"
                           " - bank 00, page 05, page&bank byte 14, checksum 41\n"
                           " - bank 00, page 06, page&bank byte 18, checksum 3d\n"
                           " - bank 00, page 07, page&bank byte 1c, checksum 49\n";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(run({"-d9", "c.bin"}).out, expected) << "levels above 3 print what 3 prints";
}

TEST_F(Console, MultiloadGroupAndSeveralGroups) {
    RunResult result = run({"a.bin+b.bin", "b.bin"});
    // Replaces just the first line, as the count and the plural differ; the text after the first
    // newline is reused.
    std::string groupsSummary = "Converting 2 files for use with the Cuttle Cart:\n" + summary.substr(summary.find('\n') + 1);
    // Loads of one group are parted by a newline that leaves the full meter standing. The wipe
    // comes once, after the group's last load, and each load's meter counts from its own first
    // page.
    EXPECT_EQ(result.out, groupsSummary +
                              "a.bin+b.bin -> Fname: a Ext: \na.wav\n" + meters({0, 4, 9, 13, 18, 22, 27, 32}) +
                              "\n" + meters({11, 14, 17, 20, 23, 26, 29, 32, 32, 32, 32, 32}) + clearedMeter +
                              "b.bin -> Fname: b Ext: \nb.wav\n" +
                              meters({11, 14, 17, 20, 23, 26, 29, 32, 32, 32, 32, 32}) + clearedMeter);
}

TEST_F(Console, SuperchargerSummaryAndKnownTitle) {
    Bytes image = image2k;
    // Alters the copy at offset 0x100 so that the CRC used to look up titles comes out as the one
    // listed for this title; image2k stays as it was.
    forgeCrc(image, 0x100, 0x266BD1B6);
    writeFile("c.bin", image);
    RunResult result = run({"-ts", "-k", "-h2.5", "c.bin"});
    // Compares the text before the first mention of the file name, which is exactly the summary.
    EXPECT_EQ(result.out.substr(0, result.out.find("c.bin")),
              "Converting 1 file for use with the Supercharger:\n"
              "  Using 22khz .wav format with a 2.50 second header tone\n"
              "  (zero bit/one bit) lengths = (3/7)\n");
    EXPECT_NE(result.out.find("c.bin -> c.wav- Video Life (CommaVid)\n["), std::string::npos);
}

// The arguments are the page, the number of pages and the width. The position is page * width /
// (pages - 1), held at the width: 200 * 32 / 11 = 581 becomes 32. The backspaces follow the width
// too, 12 for a width of 10.
TEST(Meter, TextsOfChosenLoads) {
    EXPECT_EQ(meterText(0, 33, 32), meter(0));
    EXPECT_EQ(meterText(16, 33, 32), meter(16));
    EXPECT_EQ(meterText(0, 1, 32), meter(0)) << "one page: nothing to divide by";
    EXPECT_EQ(meterText(200, 12, 32), meter(32)) << "skipped blank pages push past the end";
    EXPECT_EQ(meterText(2, 5, 10), "[*****-----]" + std::string(12, '\b')) << "2 * 10 / 4 of 10";
}

}  // namespace
