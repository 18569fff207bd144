// What the console shows at each detail level, captured exactly, backspaces included.
#include "testSupport.h"

#include "run/consoleLines.h"

namespace {

const std::string summary =
    "Converting 1 file for use with the Cuttle Cart:\n"
    "  Using 44khz .wav format with a 1.00 second header tone\n"
    "  (zero bit/one bit) lengths = (6/10)\n";
const std::string backToStart(34, '\b');
const std::string clearedMeter = std::string(34, ' ') + backToStart;

std::string meter(int filled) {
    return "[" + std::string(filled, '*') + std::string(32 - filled, '-') + "]" + backToStart;
}

std::string meters(std::initializer_list<int> filled) {
    std::string all;
    for (int f : filled) all += meter(f);
    return all;
}

char hex(int digit) { return "0123456789abcdef"[digit]; }

std::string pageLine(int bank, int page, uint8_t pageAndBank, uint8_t checksum) {
    std::string line = " - bank 00, page 00, page&bank byte 00, checksum 00\n";
    line[8] = static_cast<char>('0' + bank / 10);
    line[9] = static_cast<char>('0' + bank % 10);
    line[18] = static_cast<char>('0' + page);
    line[36] = hex(pageAndBank >> 4);
    line[37] = hex(pageAndBank & 15);
    line[49] = hex(checksum >> 4);
    line[50] = hex(checksum & 15);
    return line;
}

class Console : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        image2k = startingImage(2048, 1);
        writeFile("a.bin", image2k);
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
    EXPECT_EQ(result.status, 0);
    // eight pages: page * 32 / 7 positions filled
    EXPECT_EQ(result.out, summary + "a.bin -> a.wav\n" + meters({0, 4, 9, 13, 18, 22, 27, 32}) + clearedMeter);

    // pages 0 to 3 blank: the first meter, after page 4 of 12 sent, shows 4 * 32 / 11
    result = run({"b.bin"});
    EXPECT_EQ(result.out, summary + "b.bin -> b.wav\n" + meters({11, 14, 17, 20, 23, 26, 29, 32, 32, 32, 32, 32}) +
                              clearedMeter);
}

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
    RunResult result = run({"-d3", "a.bin"});
    std::string expected = summary +
                           "a.bin -> a.wav\n"
                           "  Bankswitch type   = 2K\n"
                           "  File size         = 2048   Start address     = $f000\n"
                           "  Multi-Load byte   = $00    Page count        = $08\n"
                           "  Control-byte      = $ca    Blank pages       = $00\n";
    for (int page = 0; page < 8; ++page) {
        uint8_t pageAndBank = static_cast<uint8_t>(page * 4);
        uint8_t sum = pageAndBank;
        for (int i = 0; i < 256; ++i) sum += image2k[page * 256 + i];
        expected += pageLine(0, page, pageAndBank, static_cast<uint8_t>(0x55 - sum));
    }
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(run({"-d9", "a.bin"}).out, expected) << "levels above 3 print what 3 prints";
}

TEST_F(Console, MultiloadGroupAndSeveralGroups) {
    RunResult result = run({"a.bin+b.bin", "b.bin"});
    std::string groupsSummary = "Converting 2 files for use with the Cuttle Cart:\n" + summary.substr(summary.find('\n') + 1);
    EXPECT_EQ(result.out, groupsSummary +
                              "a.bin+b.bin -> Fname: a Ext: \na.wav\n" + meters({0, 4, 9, 13, 18, 22, 27, 32}) +
                              "\n" + meters({11, 14, 17, 20, 23, 26, 29, 32, 32, 32, 32, 32}) + clearedMeter +
                              "b.bin -> Fname: b Ext: \nb.wav\n" +
                              meters({11, 14, 17, 20, 23, 26, 29, 32, 32, 32, 32, 32}) + clearedMeter);
}

TEST_F(Console, SuperchargerSummaryAndKnownTitle) {
    Bytes image = image2k;
    forgeCrc(image, 0x100, 0x266BD1B6);
    writeFile("c.bin", image);
    RunResult result = run({"-ts", "-k", "-h2.5", "c.bin"});
    EXPECT_EQ(result.out.substr(0, result.out.find("c.bin")),
              "Converting 1 file for use with the Supercharger:\n"
              "  Using 22khz .wav format with a 2.50 second header tone\n"
              "  (zero bit/one bit) lengths = (3/7)\n");
    EXPECT_NE(result.out.find("c.bin -> c.wav- Video Life (CommaVid)\n["), std::string::npos);
}

TEST(Meter, TextsOfChosenLoads) {
    EXPECT_EQ(meterText(0, 33, 32), meter(0));
    EXPECT_EQ(meterText(16, 33, 32), meter(16));
    EXPECT_EQ(meterText(0, 1, 32), meter(0)) << "one page: nothing to divide by";
    EXPECT_EQ(meterText(200, 12, 32), meter(32)) << "skipped blank pages push past the end";
    EXPECT_EQ(meterText(2, 5, 10), "[*****-----]" + std::string(12, '\b')) << "2 * 10 / 4 of 10";
}

}  // namespace
