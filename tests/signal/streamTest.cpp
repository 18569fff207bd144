// The load stream, byte by byte, read back from the raw output of the real binary.
#include "testSupport.h"

namespace {

class Stream : public ScratchTest {
protected:
    // A 4096-byte image of type c starting at 0xF000: scheme 4K, control byte 0xC8.
    Bytes image4k(uint32_t seed) {
        return startingImage(4096, seed);
    }
};

uint8_t sum(const Bytes& bytes) {
    uint8_t total = 0;
    for (uint8_t b : bytes) total += b;
    return total;
}

TEST_F(Stream, RawLoadOfOneImageIsExact) {
    Bytes image = image4k(1);
    writeFile("a.bin", image);
    RunResult result = run({"-r", "-d0", "a.bin"});
    ASSERT_EQ(result.status, 0) << result.out;
    Bytes raw = readFile("a.wav");
    // clearing tone, header tone, sync byte, header record, 16 page records, trailer tone
    EXPECT_EQ(raw.size(), 4386u + 688 + 1 + 8 + 16 * 258 + 343);
    std::vector<Load> loads = parseLoads(streamOf(raw), {16});
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].headerTone, 688u);
    EXPECT_EQ(loads[0].header, hexBytes("00 F0 C8 10 C9 00 C3 01"));
    EXPECT_EQ(sum(loads[0].header), 0x55);
    for (int page = 0; page < 16; ++page) {
        const Bytes& record = loads[0].pages[page];
        // bank 0 holds pages 0 to 7, bank 1 pages 8 to 15
        EXPECT_EQ(record[0], page % 8 * 4 + page / 8) << "page " << page;
        EXPECT_EQ(sum(record), 0x55) << "page " << page;
        EXPECT_TRUE(std::equal(record.begin() + 2, record.end(), image.begin() + page * 256)) << "page " << page;
    }
    EXPECT_EQ(loads[0].toneAfter, 343u);
}

TEST_F(Stream, ClearingToneOpensRawFileWithTheSineRow) {
    writeFile("a.bin", image4k(2));
    ASSERT_EQ(run({"-r", "-d0", "a.bin"}).status, 0);
    Bytes raw = readFile("a.wav");
    const Bytes row = hexBytes(
        "80 8F 9E AD BB C8 D4 DE E8 EF F5 FA FC FC FB F8 F3 EC E3 D9 CE C1 B4 A5 96 87"
        " 78 69 5A 4B 3E 31 26 1C 13 0C 07 04 03 03 05 0A 10 17 21 2B 37 44 52 61 70");
    ASSERT_EQ(row.size(), 51u);
    for (size_t cycle = 0; cycle < 86; ++cycle) {
        ASSERT_TRUE(std::equal(row.begin(), row.end(), raw.begin() + static_cast<long>(cycle * 51))) << cycle;
    }
    EXPECT_EQ(raw[86 * 51], 0x55) << "the header tone follows the 86th cycle";
}

TEST_F(Stream, MultiloadGroupHasOneClearingToneAndAGapTone) {
    writeFile("a.bin", image4k(3));
    writeFile("b.bin", image4k(4));
    ASSERT_EQ(run({"-r", "-d0", "a.bin+b.bin"}).status, 0);
    EXPECT_FALSE(exists("b.wav"));
    std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav")), {16, 16});
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].toneAfter, 1377u + 688) << "gap tone, then the next header tone";
    EXPECT_EQ(loads[1].toneAfter, 343u);
    EXPECT_EQ(loads[0].header, loads[1].header) << "both images have the same header values";
}

struct ToneCase {
    std::vector<std::string> options;
    size_t clearing, header, gap, trailer;
};

void PrintTo(const ToneCase& tone, std::ostream* out) {
    *out << "options";
    for (const std::string& option : tone.options) *out << " " << option;
}

class Tones : public Stream, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(Tones, LengthsFollowSpeedRateAndHeaderTime) {
    const ToneCase& tone = GetParam();
    writeFile("a.bin", image4k(5));
    writeFile("b.bin", image4k(6));
    std::vector<std::string> args = tone.options;
    args.insert(args.end(), {"-r", "-d0", "a.bin+b.bin"});
    ASSERT_EQ(run(args).status, 0);
    std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav"), tone.clearing), {16, 16});
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].headerTone, tone.header);
    EXPECT_EQ(loads[0].toneAfter, tone.gap + tone.header);
    EXPECT_EQ(loads[1].toneAfter, tone.trailer);
}

INSTANTIATE_TEST_SUITE_P(Stream, Tones, ::testing::Values(
    // bytes per second 689: 1.0 s of header, 2 s of gap, half a second of trailer
    ToneCase{{}, 4386, 688, 1377, 343},
    ToneCase{{"-h0.1"}, 4386, 67, 137, 343},
    // (44100 / 9) / 4 = 1225; 1.4 is held as 1.39999997..., so the exact product floors to 1714
    // while the single-precision product rounds to 1715.0
    ToneCase{{"-04", "-15", "-h1.4"}, 4386, 1713, 3429, 611},
    ToneCase{{"-k"}, 2184, 550, 1101, 274},     // 551 bytes per second
    ToneCase{{"-f0"}, 4386, 305, 611, 152},     // 306
    ToneCase{{"-f4", "-k"}, 2184, 688, 1377, 343},  // 689
    ToneCase{{"-i0.5"}, 22032, 688, 1377, 343},     // 432 cycles of 51 samples
    ToneCase{{"-i0.5", "-k"}, 11024, 550, 1101, 274}));  // 424 cycles of 26

TEST_F(Stream, BlankPagesAreLeftOutUnlessForced) {
    Bytes image = image4k(7);
    std::fill(image.begin() + 3 * 256, image.begin() + 4 * 256, 0xFF);
    std::fill(image.begin() + 9 * 256, image.begin() + 10 * 256, 0x00);
    writeFile("a.bin", image);
    ASSERT_EQ(run({"-r", "-d0", "a.bin"}).status, 0);
    std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav")), {14});
    ASSERT_EQ(loads.size(), 1u);
    // 14 pages, pacing bytes of 14 pages: 0xAA 0x01
    EXPECT_EQ(loads[0].header, hexBytes("00 F0 C8 0E E4 00 AA 01"));
    std::vector<int> placed;
    for (const Bytes& record : loads[0].pages) placed.push_back(record[0]);
    EXPECT_EQ(placed, (std::vector<int>{0x00, 0x04, 0x08, 0x10, 0x14, 0x18, 0x1C, 0x01, 0x09, 0x0D, 0x11, 0x15, 0x19, 0x1D}));

    ASSERT_EQ(run({"-r", "-d0", "-p", "a.bin"}).status, 0);
    loads = parseLoads(streamOf(readFile("a.wav")), {16});
    // all 16 pages sent, while the pacing bytes still count the 14 with data
    EXPECT_EQ(loads[0].header, hexBytes("00 F0 C8 10 E2 00 AA 01"));
    EXPECT_EQ(loads[0].pages[3][0], 0x0C);
    EXPECT_EQ(loads[0].pages[3][1], 0x49) << "256 bytes of 0xFF sum to 0: 0x55 - 0x0C";
}

TEST_F(Stream, PageChecksumsOfChosenPages) {
    // page 0 zeros (blank, forced), page 7 the values 0 to 255 with the start address
    // cut off: checked against sums worked out by hand
    Bytes image(2048, 0xFF);
    std::fill(image.begin(), image.begin() + 256, 0x00);
    for (int i = 0; i < 256; ++i) image[7 * 256 + i] = static_cast<uint8_t>(i);
    writeFile("a.bin", image);
    ASSERT_EQ(run({"-r", "-d0", "-p", "-ts", "a.bin"}).status, 0);
    std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav")), {8});
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].pages[0][0], 0x02) << "Supercharger bank 2";
    EXPECT_EQ(loads[0].pages[0][1], 0x53) << "256 zeros with page&bank byte 2";
    EXPECT_EQ(loads[0].pages[1][0], 0x06);
    EXPECT_EQ(loads[0].pages[1][1], 0x4F) << "256 bytes of 0xFF sum to 0: 0x55 - 0x06";
    EXPECT_EQ(loads[0].pages[7][0], 0x1E);
    EXPECT_EQ(loads[0].pages[7][1], 0xB7) << "0 to 255 sum to 0x80: 0x55 - 0x1E - 0x80";
    // start address 0xFDFC from bytes 252 and 253 of page 7; type s, high byte above 0xF7: 0x1D
    EXPECT_EQ(loads[0].header[0], 0xFC);
    EXPECT_EQ(loads[0].header[1], 0xFD);
    EXPECT_EQ(loads[0].header[2], 0x1D);
}

}  // namespace
