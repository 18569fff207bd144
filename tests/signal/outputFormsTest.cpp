// The output forms: two channels, inverted polarity, other sample rates, 16-bit samples,
// read back from the real binary's files with a small WAV reader of the tests' own.
#include "testSupport.h"

#include "options/options.h"
#include "run/consoleLines.h"
#include "signal/outputForm.h"
#include "signal/retime.h"
#include "signal/waveTables.h"
#include "signal/waveforms.h"

namespace {

struct Wav {
    int channels = 0;
    uint32_t rate = 0;
    uint32_t byteRate = 0;
    int blockAlign = 0;
    int bits = 0;
    uint32_t riffSize = 0;
    uint32_t dataSize = 0;
    Bytes data;  // everything behind the 44-byte header
    size_t frames() const { return data.size() / static_cast<size_t>(blockAlign); }
    // Channel c of every frame, 16-bit samples as their signed value.
    std::vector<int> channel(int c) const {
        std::vector<int> samples;
        size_t bytes = static_cast<size_t>(bits / 8);
        for (size_t at = static_cast<size_t>(c) * bytes; at < data.size(); at += static_cast<size_t>(blockAlign)) {
            samples.push_back(bits == 8 ? data[at] : static_cast<int16_t>(data[at] | data[at + 1] << 8));
        }
        return samples;
    }
};

int le16(const Bytes& bytes, size_t offset) { return bytes[offset] | bytes[offset + 1] << 8; }

Wav readWav(const Bytes& file) {
    Wav wav;
    if (file.size() < 44) return wav;
    wav.riffSize = le32(file, 4);
    wav.channels = le16(file, 22);
    wav.rate = le32(file, 24);
    wav.byteRate = le32(file, 28);
    wav.blockAlign = le16(file, 32);
    wav.bits = le16(file, 34);
    wav.dataSize = le32(file, 40);
    wav.data = slice(file, 44, file.size() - 44);
    return wav;
}

// The samples of the clearing tone at the waveforms' own rate, before the first bit.
constexpr size_t clearing44k = 4386, clearing22k = 2184;

class OutputForms : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(4096, 11));
    }
    // a.bin converted with the options (shell words).
    Wav convert(const std::string& options) {
        RunResult result = runWords(options + " -d0 a.bin");
        EXPECT_EQ(result.status, 0) << options << ": " << result.out << result.err;
        return readWav(readFile("a.wav"));
    }
};

// Where square bit waveforms cross the mid level, from sample `from` on, in half samples:
// a change of level at sample i is at 2 i, a mid-level sample between low and high marks
// the middle of its cycle, at 2 i + 1.
std::vector<size_t> edges(const std::vector<int>& samples, size_t from) {
    std::vector<size_t> at;
    for (size_t i = from + 1; i < samples.size(); ++i) {
        if (samples[i] == samples[i - 1] || samples[i - 1] == 128) continue;
        at.push_back(samples[i] == 128 ? 2 * i + 1 : 2 * i);
    }
    return at;
}

struct Form {
    std::string options;
    int channels;
    uint32_t rate;
    int bits;
    std::string source;  // the output at the waveforms' own rate that this one follows in time
    uint32_t sourceRate;
};


TEST_F(OutputForms, HeaderAndLengthFitEachForm) {
    for (const Form& form : {Form{"--stereo", 2, 44100, 8, "", 44100},
                             Form{"--stereo=both --format s16", 2, 44100, 16, "", 44100},
                             Form{"--format=s16 --invert", 1, 44100, 16, "", 44100},
                             Form{"--rate 48000", 1, 48000, 8, "", 44100},
                             Form{"--rate=96000 --stereo=opposite --format s16", 2, 96000, 16, "", 44100},
                             Form{"-k --rate 48000 -f0", 1, 48000, 8, "-k -f0", 22050},
                             Form{"--rate 22050 --stereo", 2, 22050, 8, "-k", 22050}}) {
        SCOPED_TRACE(form.options);
        size_t sourceFrames = convert(form.source).frames();
        Wav wav = convert(form.options);
        EXPECT_EQ(wav.channels, form.channels);
        EXPECT_EQ(wav.rate, form.rate);
        EXPECT_EQ(wav.bits, form.bits);
        EXPECT_EQ(wav.blockAlign, form.channels * form.bits / 8);
        EXPECT_EQ(wav.byteRate, form.rate * static_cast<uint32_t>(wav.blockAlign));
        EXPECT_EQ(wav.dataSize, wav.data.size());
        EXPECT_EQ(wav.riffSize, wav.data.size() + 36);
        EXPECT_EQ(wav.data.size() % static_cast<size_t>(wav.blockAlign), 0u);
        // the play time of the waveforms' own rate, to the nearest output sample
        EXPECT_EQ(wav.frames(), (sourceFrames * form.rate + form.sourceRate / 2) / form.sourceRate);
    }
}

TEST_F(OutputForms, HeaderOfStereo16BitAt48000) {
    ASSERT_EQ(run({"--stereo", "--format", "s16", "--rate", "48000", "-d0", "a.bin"}).status, 0);
    Bytes header = slice(readFile("a.wav"), 0, 44);
    for (size_t at : {4u, 40u}) std::fill(header.begin() + at, header.begin() + at + 4, 0);
    EXPECT_EQ(header, hexBytes("52 49 46 46 00 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00"
                               " 02 00"          // two channels
                               " 80 BB 00 00"    // 48000 frames per second
                               " 00 EE 02 00"    // 192000 bytes per second
                               " 04 00 10 00"    // four bytes a frame, 16 bits a sample
                               " 64 61 74 61 00 00 00 00"));
}

struct Right {
    std::string options;
    std::string mono;  // the one-channel output the left channel equals
    int (*right)(int left);
};

TEST_F(OutputForms, LeftChannelIsTheMonoSignal) {
    for (const Right& c : {Right{"--stereo", "", [](int) { return 128; }},
                           Right{"--stereo=left -f0 -v4", "-f0 -v4", [](int) { return 128; }},
                           Right{"--stereo=both", "", [](int left) { return left; }},
                           Right{"--stereo=opposite", "", [](int left) { return 256 - left; }},
                           Right{"--stereo=opposite --invert -k", "--invert -k", [](int left) { return 256 - left; }},
                           Right{"--stereo --format s16", "--format s16", [](int) { return 0; }}}) {
        SCOPED_TRACE(c.options);
        std::vector<int> mono = convert(c.mono).channel(0);
        Wav wav = convert(c.options);
        std::vector<int> left = wav.channel(0), right = wav.channel(1);
        EXPECT_EQ(left, mono);
        ASSERT_EQ(right.size(), left.size());
        for (size_t i = 0; i < left.size(); ++i) {
            if (right[i] != c.right(left[i])) FAIL() << "right channel at frame " << i << ": " << right[i];
        }
    }
}

TEST_F(OutputForms, InvertFlipsEverySample) {
    for (std::string options : {"", "-f0 -v3", "-k -01 -180"}) {
        SCOPED_TRACE(options);
        Bytes mono = convert(options).data;
        Bytes inverted = convert(options + " --invert").data;
        ASSERT_EQ(inverted.size(), mono.size());
        for (size_t i = 0; i < mono.size(); ++i) {
            if (inverted[i] != 256 - mono[i]) FAIL() << "sample " << i << ": " << int(inverted[i]);
        }
    }
    // the clearing tone 128 143 158, then the first zero bit 6 6 6 252 252 252
    Bytes inverted = convert("--invert").data;
    EXPECT_EQ(slice(inverted, 0, 3), hexBytes("80 71 62"));
    EXPECT_EQ(slice(inverted, clearing44k, 6), hexBytes("FA FA FA 04 04 04"));
}

TEST_F(OutputForms, SixteenBitSamplesMapTheEightBitOnes) {
    for (std::string options : {"", "-f0 -v3", "--stereo=opposite --invert -k"}) {
        SCOPED_TRACE(options);
        Wav u8 = convert(options), s16 = convert(options + " --format s16");
        ASSERT_EQ(s16.data.size(), 2 * u8.data.size());
        for (int c = 0; c < u8.channels; ++c) {
            std::vector<int> narrow = u8.channel(c), wide = s16.channel(c);
            for (size_t i = 0; i < narrow.size(); ++i) {
                if (wide[i] != (narrow[i] - 128) * 32767 / 127) FAIL() << "channel " << c << " frame " << i;
            }
        }
    }
    // 128 143 158 become 0, 15 * 32767 / 127 = 3870 and 7740; 6 and 252 become -31476 and 31992
    Bytes wide = convert("--format s16").data;
    EXPECT_EQ(slice(wide, 0, 6), hexBytes("00 00 1E 0F 3C 1E"));
    EXPECT_EQ(slice(wide, 2 * clearing44k, 12), hexBytes("0C 85 0C 85 0C 85 F8 7C F8 7C F8 7C"));
}

TEST_F(OutputForms, BaseRatesGiveTheLetterOptionsBytes) {
    struct Same { std::string options, letters; };
    for (const Same& c : {Same{"--rate 44100", ""}, Same{"--rate=22050", "-k"}, Same{"-k --rate 22050 -f0", "-k -f0"},
                          Same{"--format u8 --rate 44100 -r", "-r"}, Same{"--rate 22050 -r", "-k -r"}}) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(runWords(c.letters + " -d0 a.bin").status, 0);
        Bytes expected = readFile("a.wav");
        ASSERT_EQ(runWords(c.options + " -d0 a.bin").status, 0);
        EXPECT_EQ(readFile("a.wav"), expected);
    }
}

TEST_F(OutputForms, RetimedEdgesStayWithinHalfASample) {
    struct Retimed { std::string options, source; uint64_t rate, sourceRate; size_t clearing; };
    for (const Retimed& c : {Retimed{"--rate 48000", "", 48000, 44100, clearing44k},
                             Retimed{"--rate 96000 -f4", "-f4", 96000, 44100, clearing44k},
                             Retimed{"-k --rate 48000", "-k", 48000, 22050, clearing22k},
                             Retimed{"--rate 48000 -03 -17", "-03 -17", 48000, 44100, clearing44k}}) {
        SCOPED_TRACE(c.options);
        std::vector<int> source = convert(c.source).channel(0), retimed = convert(c.options).channel(0);
        size_t clearingOut = (c.clearing * c.rate + c.sourceRate / 2) / c.sourceRate;
        std::vector<size_t> from = edges(source, c.clearing), to = edges(retimed, clearingOut);
        ASSERT_EQ(to.size(), from.size());
        // |to / rate - from / sourceRate| <= 1 / (2 rate), in whole numbers of half samples
        auto offBy = [&](uint64_t out, uint64_t in) {
            int64_t apart = static_cast<int64_t>(out * c.sourceRate) - static_cast<int64_t>(in * c.rate);
            return static_cast<uint64_t>(apart < 0 ? -apart : apart);
        };
        for (size_t i = 0; i < from.size(); ++i) {
            if (offBy(to[i], from[i]) > c.sourceRate) FAIL() << "edge " << i << " at " << to[i] << " for " << from[i];
        }
        EXPECT_LE(offBy(2 * retimed.size(), 2 * source.size()), c.sourceRate) << "the whole file";
    }
}

TEST_F(OutputForms, DoubledRateRepeatsEverySquareSample) {
    Bytes source = convert("-k").data, doubled = convert("-k --rate 44100").data;
    ASSERT_EQ(doubled.size(), 2 * source.size());
    // the middle of a mid-level sample is where its cycle's high half begins
    for (size_t i = clearing22k; i < source.size(); ++i) {
        bool mid = source[i] == 128;
        if (doubled[2 * i] != (mid ? 6 : source[i]) || doubled[2 * i + 1] != (mid ? 252 : source[i])) {
            FAIL() << "sample " << i;
        }
    }
    // the header tone's zero bit 6 128 252 and one bit 6 6 6 128 252 252 252
    EXPECT_EQ(slice(doubled, 2 * clearing22k, 20), hexBytes("06 06 06 FC FC FC 06 06 06 06 06 06 06 FC FC FC FC FC FC FC"));
    // the clearing tone's sine cycles are drawn anew: 26 samples at 22050 Hz become 52
    EXPECT_EQ(slice(doubled, 0, 8), hexBytes("80 8F 9D AC BA C7 D2 DD"));
    EXPECT_EQ(slice(doubled, 52, 2), hexBytes("80 8F")) << "the second cycle";
}

TEST_F(OutputForms, PipedOutputEqualsTheFile) {
    for (std::string options : {"--stereo --rate 48000", "--format s16 -f0 --rate 96000 --invert -v7"}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(runWords(options + " -d0 a.bin+a.bin").status, 0);
        Bytes file = readFile("a.wav");
        RunResult piped = runWords(options + " -d0 -o- a.bin+a.bin");
        ASSERT_EQ(piped.status, 0);
        EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), file);
    }
}

TEST_F(OutputForms, EveryFormVerifies) {
    for (std::string options : {"--stereo", "--stereo=both", "--stereo=opposite", "--invert", "--format s16",
                                "--rate 48000", "--rate 96000 -f0 -v3", "-k --rate 44100", "-k --rate 48000 -f4",
                                "--rate 48000 -f4 --stereo=opposite --invert --format s16"}) {
        ASSERT_EQ(runWords(options + " -d0 a.bin+a.bin").status, 0) << options;
        RunResult result = run({"--verify", "a.wav"});
        EXPECT_EQ(result.status, 0) << options << "\n" << result.out;
        EXPECT_NE(result.out.find("a.wav: verified (2 loads, 32 pages"), std::string::npos) << options << "\n" << result.out;
    }
}

TEST_F(OutputForms, TimesLineFollowsEachFinishedOutput) {
    writeFile("b.bin", startingImage(8192, 3));
    // a 4K image at speed 1 plays 7.6 seconds in every form; the Supercharger skips an
    // 8K image, which then has no output and no line
    for (std::string options : {"", "--stereo --format s16 --rate 96000"}) {
        RunResult result = runWords("--times -d0 " + options + " a.bin");
        EXPECT_EQ(result.out, "Play time of a.wav: 0:07.6\n") << options;
    }
    RunResult result = runWords("--times -d0 -ts a.bin b.bin");
    EXPECT_EQ(result.out, "Fname: a Ext: \nPlay time of a.wav: 0:07.6\nInvalid file size for Supercharger, skipping\n");
    // a group that fails has no line either
    result = runWords("--times --keep-going -d0 a.bin missing.bin");
    EXPECT_EQ(result.out, "Fname: a Ext: \nPlay time of a.wav: 0:07.6\nERROR: unable to open .bin file missing.bin\n"
                          "1 converted, 0 skipped, 1 failed\n");
    result = runWords("--times -d0 -o- a.bin");
    EXPECT_EQ(result.err, "Play time of (standard output): 0:07.6\n");
    // at detail 1 the line stands where the cleared meter was, and the rest is as without it
    EXPECT_EQ(runWords("--times a.bin").out, runWords("a.bin").out + "Play time of a.wav: 0:07.6\n");
}

TEST_F(OutputForms, ReportCountsTheOutputsFrames) {
    ASSERT_EQ(runWords("--rate 48000 --stereo --format s16 --report r.json -d0 a.bin").status, 0);
    Bytes bytes = readFile("r.json");
    std::string report(bytes.begin(), bytes.end());
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(readWav(readFile("a.wav")).frames()) / 48000);
    EXPECT_NE(report.find("\"sampleRate\": 48000,"), std::string::npos) << report;
    EXPECT_NE(report.find("\"seconds\": " + std::string(seconds) + ","), std::string::npos) << report;
    // the load starts behind the clearing tone: 4386 samples at 44100 Hz, 4774 at 48000 Hz
    EXPECT_NE(report.find("\"loadStartSeconds\": 0.099458\n"), std::string::npos) << report;
}

TEST(PlayTime, MinutesSecondsAndTenths) {
    struct Case { uint64_t frames; int32_t rate; const char* text; };
    for (const Case& c : {Case{0, 44100, "0:00.0"}, Case{4409, 44100, "0:00.1"}, Case{2204, 44100, "0:00.0"},
                          Case{44100 * 61 + 2205, 44100, "1:01.1"}, Case{96000 * 600 - 1, 96000, "10:00.0"},
                          Case{22050 * 59 + 21500, 22050, "1:00.0"}}) {
        EXPECT_EQ(playTimeText(c.frames, c.rate), c.text) << c.frames << " at " << c.rate;
    }
}

TEST(SineLevel, ReproducesTheTableRows) {
    struct Row { const uint8_t* samples; int length; Shape shape; };
    for (const Row& row : {Row{zeroBitList[0][1], 15, Shape::sineFallingFirst}, Row{oneBitList[0][1], 21, Shape::sineFallingFirst},
                           Row{clearingTone[1], 51, Shape::sineRisingFirst}, Row{clearingTone[0], 26, Shape::sineRisingFirst}}) {
        for (int i = 0; i < row.length; ++i) {
            EXPECT_EQ(sineLevel(row.shape, static_cast<double>(i) / row.length), row.samples[i]) << row.length << " at " << i;
        }
    }
}

Bytes drawn(Timeline& line, const Waveform& wave, int times) {
    Bytes out(4096);
    uint8_t* at = out.data();
    for (int i = 0; i < times; ++i) at = drawRetimed(line, wave, frameTableFor(SignalChoices{}), at);
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

TEST(Retime, SquareEdgesAtTheNearestSample) {
    SignalChoices options;
    Timeline line{44100, 48000, 0};
    // 6 6 6 252 252 252 twice: the edges at 3, 6, 9 and 12 source samples fall at
    // 3.27, 6.53, 9.80 and 13.06 output samples
    EXPECT_EQ(drawn(line, prepareWaveforms(options).zeroBit, 2), hexBytes("06 06 06 FC FC FC FC 06 06 06 FC FC FC"));
    EXPECT_EQ(line.source, 12u);
    // 6 6 6 128 252 252 252 turns high at 3.5 source samples, 3.81 output samples, and ends at 7.62
    options.speed = 4;
    line.source = 0;
    EXPECT_EQ(drawn(line, prepareWaveforms(options).oneBit, 1), hexBytes("06 06 06 06 FC FC FC FC"));
}

TEST(Retime, SineCyclesEvaluatedAtTheOutputTimes) {
    SignalChoices options;
    options.speed = 0;
    Timeline line{44100, 48000, 0};
    // the 15-sample zero bit spans 16.33 output samples; sample k is at phase k * 44100 / (15 * 48000)
    EXPECT_EQ(drawn(line, prepareWaveforms(options).zeroBit, 1),
              hexBytes("80 51 29 0D 03 0A 23 49 78 A7 D1 EE FC F7 E1 BD"));
    // -v5 scales the drawn levels as it scales the table rows: 81 becomes 105
    options.volume = 5;
    line.source = 0;
    EXPECT_EQ(slice(drawn(line, prepareWaveforms(options).zeroBit, 1), 0, 2), hexBytes("80 69"));
}

}  // namespace
