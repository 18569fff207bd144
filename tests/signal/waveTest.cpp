// The audio: bit waveforms, clearing tone, volume and the WAV container, from the real binary.
#include "testSupport.h"

#include <fstream>

#include "signal/waveforms.h"

namespace {

class Wave : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(4096, 11));
    }
    // The samples of a converted a.bin behind the 44-byte header.
    Bytes samples(std::vector<std::string> options) {
        options.insert(options.end(), {"-d0", "a.bin"});
        RunResult result = run(options);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        Bytes wav = readFile("a.wav");
        return Bytes(wav.begin() + 44, wav.end());
    }
};

Bytes repeated(uint8_t value, size_t count) { return Bytes(count, value); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(Wave, HeaderIsTheTemplateWithPatchedLengths) {
    for (bool rate22k : {false, true}) {
        RunResult result = run(rate22k ? std::vector<std::string>{"-k", "-d0", "a.bin"} : std::vector<std::string>{"-d0", "a.bin"});
        ASSERT_EQ(result.status, 0);
        Bytes wav = readFile("a.wav");
        std::string rate = rate22k ? " 22 56 00 00" : " 44 AC 00 00";  // 22050 or 44100, little-endian
        Bytes expected = hexBytes("52 49 46 46"   // "RIFF"
                                  " 00 00 00 00"  // RIFF size, compared below
                                  " 57 41 56 45"  // "WAVE"
                                  " 66 6D 74 20"  // "fmt "
                                  " 10 00 00 00"  // the format chunk's 16 bytes
                                  " 01 00"        // PCM
                                  " 01 00" +      // one channel
                                  rate +          // frames per second
                                  rate +          // bytes per second: one byte a frame
                                  " 01 00"        // one byte a frame
                                  " 08 00"        // 8 bits a sample
                                  " 64 61 74 61"  // "data"
                                  " 00 00 00 00"  // data size, compared below
        );
        Bytes header = slice(wav, 0, 44);
        // the two length fields are compared on their own
        for (size_t at : {4u, 40u}) std::fill(header.begin() + at, header.begin() + at + 4, 0);
        EXPECT_EQ(header, expected);
        EXPECT_EQ(le32(wav, 4), wav.size() - 8);   // RIFF size
        EXPECT_EQ(le32(wav, 40), wav.size() - 44);  // data size
    }
}

TEST_F(Wave, DefaultWaveformsCarryTheRawStream) {
    Bytes wav = samples({});
    ASSERT_TRUE(run({"-r", "-d0", "a.bin"}).status == 0);
    Bytes stream = streamOf(readFile("a.wav"));
    // zero bit 6 6 6 252 252 252, one bit five 6 then five 252: 0x55 takes 64 samples
    const Bytes zero = concat({repeated(6, 3), repeated(252, 3)});
    const Bytes one = concat({repeated(6, 5), repeated(252, 5)});
    EXPECT_EQ(slice(wav, 4386, 64), concat({zero, one, zero, one, zero, one, zero, one}));
    EXPECT_EQ(decodeSquareSamples(slice(wav, 4386, wav.size() - 4386), 6, 10), stream);
}

TEST_F(Wave, RateAndSpeedSelectTheTableRows) {
    // -k: 6 128 252 and 6 6 6 128 252 252 252; 0x55 in 40 samples; a 26-sample clearing row
    Bytes wav = samples({"-k"});
    const Bytes zero = hexBytes("06 80 FC"), one = hexBytes("06 06 06 80 FC FC FC");
    EXPECT_EQ(slice(wav, 2184, 40), concat({zero, one, zero, one, zero, one, zero, one}));
    EXPECT_EQ(slice(wav, 0, 8), hexBytes("80 9D BA D2 E6 F4 FC FC"));
    EXPECT_EQ(slice(wav, 26, 4), hexBytes("80 9D BA D2")) << "the second cycle";

    // speed 0 at 44100 Hz: sampled sine cycles of 15 and 21 samples
    wav = samples({"-f0"});
    EXPECT_EQ(slice(wav, 4386, 36), hexBytes("80 4D 23 09 03 13 36 66 99 C9 EC FC F6 DC B2"
                                             " 80 5B 39 1E 0B 03 06 13 2A 49 6D 92 B6 D5 EC F9 FC F4 E1 C6 A4"));
}

TEST_F(Wave, CustomLengthsIgnoreSpeedAndRate) {
    // a zero bit of 1 sample is the single 128; a one bit of 80 is forty 6 and forty 252
    const Bytes zero = {128}, one = concat({repeated(6, 40), repeated(252, 40)});
    const Bytes toneByte = concat({zero, one, zero, one, zero, one, zero, one});
    for (auto options : {std::vector<std::string>{"-01", "-180"}, {"-01", "-180", "-k", "-f3"}}) {
        Bytes wav = samples(options);
        size_t clearing = options.size() > 2 ? 2184 : 4386;
        EXPECT_EQ(slice(wav, clearing, toneByte.size()), toneByte);
    }
    // one custom length, the other from the table
    Bytes wav = samples({"-04"});
    EXPECT_EQ(slice(wav, 4386, 14), hexBytes("06 06 FC FC 06 06 06 06 06 FC FC FC FC FC"));
}

TEST_F(Wave, VolumeScalesEverySampleTowardTheMiddle) {
    Bytes wav = samples({"-v1"});
    EXPECT_EQ(slice(wav, 0, 8), hexBytes("80 81 83 84 85 87 88 89")) << "clearing row";
    EXPECT_EQ(slice(wav, 4386, 16), hexBytes("74 74 74 8C 8C 8C 74 74 74 74 74 8C 8C 8C 8C 8C"));
    wav = samples({"-v5"});
    EXPECT_EQ(slice(wav, 0, 8), hexBytes("80 87 8F 96 9D A4 AA AF"));
    EXPECT_EQ(slice(wav, 4386, 6), hexBytes("43 43 43 BE BE BE"));
    EXPECT_EQ(samples({"-v10"}), samples({})) << "volume 10 changes nothing";
    // the volume reaches the clearing tone of raw output too
    ASSERT_EQ(run({"-r", "-v1", "-d0", "a.bin"}).status, 0);
    EXPECT_EQ(slice(readFile("a.wav"), 0, 8), hexBytes("80 81 83 84 85 87 88 89"));
}

TEST(WaveUnits, SquareCycleAndScaledSample) {
    struct Case { int length; Bytes expected; };
    for (const Case& c : {Case{1, {128}}, Case{2, {6, 252}}, Case{4, {6, 6, 252, 252}}, Case{5, {6, 6, 128, 252, 252}}}) {
        Waveform wave = squareCycle(c.length);
        EXPECT_EQ(Bytes(wave.samples.begin(), wave.samples.begin() + wave.length), c.expected) << c.length;
    }
    struct Scaled { uint8_t sample; int volume; uint8_t expected; };
    for (const Scaled& s : {Scaled{252, 5, 190}, Scaled{6, 5, 67}, Scaled{3, 5, 66}, Scaled{128, 5, 128},
                            Scaled{157, 3, 136}, Scaled{98, 3, 119}, Scaled{252, 1, 140}, Scaled{6, 1, 116},
                            Scaled{3, 1, 116}, Scaled{1, 10, 1}, Scaled{255, 10, 255}, Scaled{1, 1, 116}}) {
        EXPECT_EQ(scaledSample(s.sample, s.volume), s.expected) << int(s.sample) << " at " << s.volume;
    }
}

TEST_F(Wave, RawFileIsClearingToneAndStreamWithoutHeader) {
    ASSERT_EQ(run({"-r", "-d0", "a.bin"}).status, 0);
    Bytes raw = readFile("a.wav");
    EXPECT_EQ(slice(raw, 0, 4), hexBytes("80 8F 9E AD")) << "no RIFF header";
    EXPECT_EQ(raw.size(), 4386u + 688 + 1 + 8 + 16 * 258 + 343);
}

TEST_F(Wave, AnotherWavReaderAcceptsTheFile) {
    if (std::system("python3 -c 'import wave' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    samples({});
    std::string command = "cd '" + dir.string() + "' && python3 -c \"import wave; w = wave.open('a.wav');"
                          " print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\" > reader.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Bytes wav = readFile("a.wav");
    std::ifstream reader(path("reader.txt"));
    std::string line;
    std::getline(reader, line);
    EXPECT_EQ(line, "1 1 44100 " + std::to_string(wav.size() - 44));
}

TEST_F(Wave, OddDataSizeGetsNoPadByte) {
    // With bit lengths 1 and 2 a byte takes 8 samples plus one per one bit, so the data
    // size is odd for about every other image; some seed among the first few gives one.
    for (uint32_t seed = 100; seed < 120; ++seed) {
        writeFile("a.bin", startingImage(4096, seed));
        ASSERT_EQ(run({"-01", "-12", "-d0", "a.bin"}).status, 0);
        Bytes wav = readFile("a.wav");
        uint32_t data = le32(wav, 40);
        if (data % 2 == 0) continue;
        EXPECT_EQ(wav.size(), data + 44u);
        EXPECT_EQ(le32(wav, 4), data + 36u);
        return;
    }
    FAIL() << "no image of odd data size";
}

}  // namespace
