// How much --verify and --decode say, and that what they say and keep stays bounded
// whatever the recording holds.
#include <cmath>
#include <functional>

#include "../testSupport.h"
#include "console/console.h"
#include "stream/streamFormat.h"
#include "wavMaker.h"

namespace {

class Reading : public ScratchTest {};

// Square bit cycles of 6 and 16 samples (the decision at 11) for the bits of a stream, as a
// mono float WAV at 44100 Hz with quiet around it; `length` may draw a bit otherwise, given
// the index of its byte, its value and its usual length.
Bytes squareCycles(const Bytes& stream, const std::function<int(size_t, bool, int)>& length) {
    std::vector<float> samples(1000, 0.0f);
    for (size_t i = 0; i < stream.size(); ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            bool one = (stream[i] >> bit) & 1;
            int drawn = length(i, one, one ? 16 : 6);
            samples.insert(samples.end(), static_cast<size_t>(drawn / 2), -0.8f);
            samples.insert(samples.end(), static_cast<size_t>(drawn - drawn / 2), 0.8f);
        }
    }
    samples.insert(samples.end(), 1000, 0.0f);
    return riffWave({chunk("fmt ", floatFormat(44100, 1)), chunk("data", floatData(samples))});
}

TEST_F(Reading, DetailLevelsGiveTheVerdictLoadsAndPages) {
    writeFile("a.bin", startingImage(2048, 5));
    ASSERT_EQ(run({"-r", "-d0", "-oa.raw", "a.bin"}).status, 0);
    const std::string verdict = "a.raw: verified (1 load, 8 pages)\n";
    const std::string head = "a.raw: raw load stream\n";
    const std::string header =
        "load 1, sync byte at offset 5074: start F000, control CA, 8 pages, multiload 00, pacing 61 01\n";
    std::string pages;
    for (int p = 0; p < 8; ++p) {
        pages += "  page " + std::to_string(p + 1) + "/8: " + formatted("%02X", p * 4) + " = bank 0 page " +
                 std::to_string(p) + ", checksum right\n";
    }
    const std::pair<const char*, std::string> levels[] = {
        {"-d0", verdict},
        {"-d1", head + "load 1 at offset 5074: start F000, 8 pages\n" + verdict},
        {"-d2", head + header + verdict},
        {"-d3", head + header + pages + verdict},
    };
    for (const auto& [option, expected] : levels) {
        RunResult result = run({"--verify", option, "a.raw"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, expected) << option;
    }
    RunResult both = run({"--verify", "-d0", "a.raw", "a.raw", "missing.wav"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, verdict + verdict + "3 files: 2 verified, 0 marginal, 0 not verified, 1 not read\n");
}

// Header tone that ends in no sync byte, then a page's worth of data, again and again:
// thousands of such stretches in a long file are one clause of the verdict, not a line each.
TEST_F(Reading, StretchesThatAreNoLoadFoldIntoTheVerdict) {
    std::vector<float> samples;
    auto cycle = [&](int length) {
        for (int i = 0; i < length; ++i) samples.push_back(i < length / 2 ? 0.8f : -0.8f);
    };
    uint32_t seed = 7;
    for (int stretch = 0; stretch < 30; ++stretch) {
        for (int i = 0; i < 64; ++i) cycle(i % 2 ? 10 : 6);
        cycle(10);  // two ones in a row end the tone
        for (size_t i = 0; i < 8 * pageRecordSize + 64; ++i) {
            seed = seed * 1103515245 + 12345;
            cycle(seed >> 16 & 1 ? 10 : 6);
        }
    }
    writeFile("a.wav", riffWave({chunk("fmt ", floatFormat(44100, 1)), chunk("data", floatData(samples))}));
    RunResult result = run({"--verify", "a.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_LT(result.out.size(), 600u) << result.out;
    EXPECT_NE(result.out.find("a.wav: NOT verified (no load found, 30 stretches of signal that are no load, the first at "),
              std::string::npos) << result.out;
}

// A test tone is a tone of one cycle length, as the converter writes with equal bit
// lengths, but not of whole samples: it is no load, and no rule of the device is named.
TEST_F(Reading, ATestToneIsNoLoadSignal) {
    std::vector<float> samples(44100 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * static_cast<float>(std::sin(i * 2 * M_PI * 1000 / 44100));
    writeFile("tone.wav", riffWave({chunk("fmt ", floatFormat(44100, 1)), chunk("data", floatData(samples))}));
    RunResult result = run({"--verify", "tone.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("tone.wav: NOT verified (no load found)\n  likely cause: no load signal"), std::string::npos)
        << result.out;
}

TEST_F(Reading, ALongStretchWithNoLoadEndsTheReading) {
    writeFile("quiet.wav", riffWave({chunk("fmt ", pcmFormat(8000, 1, 8)), chunk("data", Bytes(8000 * 605, 128))}));
    RunResult result = run({"--verify", "-d0", "quiet.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              "quiet.wav: NOT verified (no load found, read no further after 600 s with no load)");
}

// The raw stream of a multiload drawn in square cycles; from its second load's header record
// on, the one bits are drawn 13 and 19 samples long by turns: each lies some 60 % of the way
// from the one's mean to the decision (the mean follows them a little), a margin of 38 %,
// above the marginal band, but so do the weakest bits of every page of load 2, whose mean,
// not that of both loads, makes the file marginal. The verdict names that load, and
// --strict refuses it.
TEST_F(Reading, ALoadWhosePagesAllComeCloseIsMarginal) {
    writeFile("a.bin", startingImage(2048, 5));
    writeFile("b.bin", startingImage(2048, 6));
    ASSERT_EQ(run({"-r", "-d0", "-oa.raw", "a.bin+b.bin"}).status, 0);
    Bytes stream = streamOf(readFile("a.raw"));
    size_t second = 0;  // the second load's sync byte: past the first load's tone, records and the gap tone
    while (stream[second] == toneByte) ++second;
    second += 1 + headerRecordSize + 8 * pageRecordSize;
    while (stream[second] == toneByte) ++second;
    bool longer = false;
    writeFile("m.wav", squareCycles(stream, [&](size_t byte, bool one, int length) {
                  if (byte <= second || !one) return length;
                  return (longer = !longer) ? 19 : 13;
              }));
    const std::string verdict = "m.wav: verified, marginal (2 loads, 16 pages, margin 38 %, bit cycles spread close to the 0/1 "
                                "decision in load 2 (its pages' weakest bits average 38 %))\n";
    RunResult plain = run({"--verify", "-d0", "m.wav"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, verdict);
    RunResult strict = run({"--verify", "--strict", "-d0", "m.wav"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "m.wav: NOT" + verdict.substr(verdict.find(' '))) << strict.out;
}

// A raw stream drawn in square cycles; the first zero bit of page 3 is drawn 10 samples long: a fifth of the way from the decision
// to the zero's mean, so the file verifies with a margin of 20 %, which is marginal.
TEST_F(Reading, StrictCountsAMarginalFileAsNotVerified) {
    writeFile("a.bin", startingImage(2048, 5));
    ASSERT_EQ(run({"-r", "-d0", "-oa.raw", "a.bin"}).status, 0);
    Bytes stream = streamOf(readFile("a.raw"));
    size_t sync = 0;
    while (stream[sync] == toneByte) ++sync;
    size_t target = sync + 1 + headerRecordSize + 2 * pageRecordSize + pageDataAt;  // page 3's first data byte
    while (stream[target] == 0xFF) ++target;
    bool stretched = false;
    writeFile("m.wav", squareCycles(stream, [&](size_t byte, bool one, int length) {
                  if (byte != target || one || stretched) return length;
                  stretched = true;
                  return 10;
              }));
    RunResult plain = run({"--verify", "-d0", "m.wav"});
    EXPECT_EQ(plain.status, 0);
    const std::string head = "m.wav: verified, marginal (1 load, 8 pages, margin 20 % at ", tail = " s in load 1 page 3/8)\n";
    EXPECT_EQ(plain.out.substr(0, head.size()), head) << plain.out;
    EXPECT_EQ(plain.out.substr(plain.out.size() - tail.size()), tail);
    RunResult strict = run({"--verify", "--strict", "m.wav", "m.wav"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_NE(strict.out.find("m.wav: NOT verified, marginal (1 load, 8 pages, margin 20 %"), std::string::npos) << strict.out;
    EXPECT_NE(strict.out.find("  likely cause: marginal: it verified, but bit cycles came close to the 0/1 decision\n"),
              std::string::npos) << strict.out;
    EXPECT_NE(strict.out.find("2 files: 0 verified, 0 marginal, 2 not verified\n"), std::string::npos) << strict.out;
}

TEST_F(Reading, OptionValuesFollowAnEqualsSignOrStandApart) {
    writeFile("a.bin", startingImage(2048, 5));
    ASSERT_EQ(run({"-d0", "--stereo=opposite", "a.bin"}).status, 0);
    RunResult joined = run({"--verify", "--plot=a.svg", "--channel=right", "a.wav"});
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_NE(joined.out.find("decoded from right"), std::string::npos) << joined.out;
    EXPECT_TRUE(exists("a.svg"));
    RunResult apart = run({"--verify", "--channel", "left", "a.wav"});
    EXPECT_NE(apart.out.find("decoded from left"), std::string::npos) << apart.out;
}

// A cut recording decoded would be a shorter game that looks whole.
TEST_F(Reading, DecodeWritesAFailedLoadOnlyWhenAskedAndNamesWhatIsMissing) {
    writeFile("a.bin", startingImage(4096, 5));
    ASSERT_EQ(run({"-d0", "-r", "-otape.raw", "a.bin"}).status, 0);
    Bytes raw = readFile("tape.raw");
    writeFile("cut.raw", slice(raw, 0, 5074 + 1 + 8 + 10 * 258 + 100));
    RunResult refused = run({"--decode", "-d0", "cut.raw"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("load 1: not verified, no image written (--keep-failed writes it)\n"), std::string::npos)
        << refused.out;
    EXPECT_FALSE(exists("cut.bin"));
    RunResult kept = run({"--decode", "-d0", "--keep-failed", "cut.raw"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.out.find("load 1 -> cut.bin: 8448-byte load image\n  cut short: 10 of 16 pages\n"), std::string::npos)
        << kept.out;
    EXPECT_TRUE(exists("cut.bin"));
}

}  // namespace
