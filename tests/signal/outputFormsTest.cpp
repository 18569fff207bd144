// The output forms: two channels, inverted polarity, other sample rates, 16-bit samples,
// read back from the real binary's files with a small WAV reader of the tests' own.
#include "testSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "options/options.h"
#include "run/consoleLines.h"
#include "signal/outputForm.h"
#include "signal/retime.h"
#include "stream/waveTables.h"
#include "signal/waveforms.h"
#include "cycles/cycleReader.h"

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
                             Form{"--rate 22050 --stereo", 2, 22050, 8, "-k", 22050},
                             // the longest bits at a high rate in two 16-bit channels: a block
                             // of bytes needs more room than the output buffer holds at once
                             Form{"-040 -180 --rate 96000 --format s16 --stereo", 2, 96000, 16, "-040 -180", 44100},
                             Form{"-k -080 -180 --rate 96000 --format s16 --stereo=both", 2, 96000, 16, "-k -080 -180", 22050}}) {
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
    EXPECT_EQ(header, hexBytes("52 49 46 46"     // "RIFF"
                               " 00 00 00 00"    // RIFF size, compared elsewhere
                               " 57 41 56 45"    // "WAVE"
                               " 66 6D 74 20"    // "fmt "
                               " 10 00 00 00"    // the format chunk's 16 bytes
                               " 01 00"          // PCM
                               " 02 00"          // two channels
                               " 80 BB 00 00"    // 48000 frames per second
                               " 00 EE 02 00"    // 192000 bytes per second
                               " 04 00 10 00"    // four bytes a frame, 16 bits a sample
                               " 64 61 74 61"    // "data"
                               " 00 00 00 00"));  // data size, compared elsewhere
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

// The margin `--verify` reports for a file in the scratch folder, -1 when it reports none.
int marginOf(const RunResult& verified) {
    int margin = -1;
    size_t at = verified.out.rfind("margin ");
    if (at != std::string::npos) std::sscanf(verified.out.c_str() + at, "margin %d", &margin);
    return margin;
}

// At 48000 and 96000 Hz the file keeps the play time of the file at the waveforms' own rate
// and the margin of that file resampled by a good resampler, and every square bit cycle,
// timed from one fall through the mid level to the next by the verifier's own crossing
// finder, is as long as its waveform is in time, to a small fraction of an output sample.
TEST_F(OutputForms, RetimedFilesAreAsGoodAsResampledOnes) {
    struct Retimed { std::string options; int rate; double zero, one, farthest; int behind = 5; };
    // the sine bits of -f0 meet at a bend, which a sample on it places exactly at 44100 Hz
    // but the two samples around it only roughly; the 14700 Hz cycle of -03 runs its ramps
    // into each other, below full height, so that its weakest half clears the hysteresis
    // band by less than a resampler's; the header tones of -f3 and -f4 at 48000 Hz, whose
    // edges fall between samples, scatter enough to be read through the load's low-pass
    // filter, which reads their square cycles at 82 % and a resampler's band-limited ones at
    // 90 % and more
    for (const Retimed& c : {Retimed{"-f0", 48000, 15, 21, 0.2}, Retimed{"-f1", 48000, 6, 10, 0.02},
                             Retimed{"-f2", 48000, 5, 8, 0.02}, Retimed{"-f3", 48000, 4, 8, 0.02, 12},
                             Retimed{"-f4", 48000, 4, 7, 0.02, 12}, Retimed{"-f0", 96000, 15, 21, 0.2},
                             Retimed{"-f1", 96000, 6, 10, 0.02}, Retimed{"-f2", 96000, 5, 8, 0.02},
                             Retimed{"-f4", 96000, 4, 7, 0.02}, Retimed{"-k -f2", 48000, 3, 5, 0.02},
                             Retimed{"-03 -17", 48000, 3, 7, 0.15, 15}}) {
        std::string rate = std::to_string(c.rate);
        SCOPED_TRACE(c.options + " --rate " + rate);
        double sourceRate = c.options.find("-k") == std::string::npos ? 44100 : 22050;
        size_t sourceFrames = convert(c.options).frames();
        std::string resample = "cd '" + dir.string() + "' && sox -V1 -R a.wav -b 16 resampled.wav rate -v " + rate;
        ASSERT_EQ(std::system(resample.c_str()), 0) << "sox is needed";
        int resampled = marginOf(run({"--verify", "resampled.wav"}));
        std::vector<int> levels = convert(c.options + " --rate " + rate).channel(0);
        // the play time of the waveforms' own rate, to the nearest output sample
        EXPECT_EQ(levels.size(), static_cast<size_t>(std::llround(static_cast<double>(sourceFrames) * c.rate / sourceRate)));
        int margin = marginOf(run({"--verify", "a.wav"}));
        EXPECT_GE(margin, resampled - c.behind);
        if (c.options == "-f1" && c.rate == 48000) {
            EXPECT_GE(margin, 90);
        }

        std::vector<float> samples;
        for (int level : levels) samples.push_back(static_cast<float>(level - 128) / 128);
        CycleReader reader = makeCycleReader(c.rate, Detector{});  // unsmoothed
        std::vector<Crossing> crossings;
        readCrossings(reader, samples.data(), samples.size(), crossings);
        double zero = c.zero * c.rate / sourceRate, one = c.one * c.rate / sourceRate;
        size_t measured = 0;
        double farthest = 0, last = -1;
        for (const Crossing& crossing : crossings) {
            if (crossing.rising) continue;
            double length = crossing.time - last;
            bool first = last < 0;
            last = crossing.time;
            // the clearing tone's cycles, the cycles where it meets the bits and the lost
            // signal at the end are no bits
            double exact = std::fabs(length - zero) < std::fabs(length - one) ? zero : one;
            if (first || std::fabs(length - exact) > 1) continue;
            farthest = std::max(farthest, std::fabs(length - exact));
            ++measured;
        }
        EXPECT_GT(measured, 8u * 4096);
        EXPECT_LE(farthest, c.farthest);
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
                                "--rate 48000 -f4 --stereo=opposite --invert --format s16",
                                "-040 -180 --rate 96000 --format s16 --stereo"}) {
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

// The waveforms drawn one after another from the file's start, as the encoder lays them.
Bytes drawn(const Rates& rates, const std::vector<Waveform>& waves) {
    Bytes out(32768);
    uint8_t* at = out.data();
    uint64_t start = 0;
    for (const Waveform& wave : waves) {
        at = drawAt(rates, start, wave, frameTableFor(SignalChoices{}), at);
        start += static_cast<uint64_t>(wave.length);
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

TEST(Retime, SquareEdgesAsRampsThroughTheirExactTime) {
    SignalChoices choices;
    Waveform zero = prepareWaveforms(choices).zeroBit;
    // 6 6 6 252 252 252 twice: the edges at 0, 3, 6, 9 and 12 source samples fall at 0,
    // 3.265, 6.531, 9.796 and 13.061 output samples. A ramp two samples wide runs through
    // each, from 252 to 6 or back: sample k, whose middle lies at k + 0.5, reads 252 less
    // 246 times the share of the ramps fallen by then. Sample 2 is 0.117 of the way up the
    // rise at 3.265, 252 - 246 * 0.883 = 35.4; sample 6 half of the way down the fall at
    // 6.531 (0.485), 252 - 246 * 0.485 = 132.8.
    EXPECT_EQ(drawn(Rates{44100, 48000}, {zero, zero}), hexBytes("44 06 23 9E FC FC 85 0A 06 5D D8 FC C6"));
    // 6 6 6 128 252 252 252 rises at 3.5 source samples, 3.810 output samples, and ends at 7.619
    choices.speed = 4;
    EXPECT_EQ(drawn(Rates{44100, 48000}, {prepareWaveforms(choices).oneBit}), hexBytes("44 06 06 5B D6 FC FC 90"));
}

// Wherever a waveform falls on the timeline, the two samples around each of its edges lie
// on a line that passes the mid level at the edge's exact time, and the waveforms together
// take the output samples of their time to the nearest.
TEST(Retime, EveryEdgeAtItsExactTime) {
    struct Case { Rates rates; std::vector<int> lengths; };
    for (const Case& c : {Case{{44100, 48000}, {6, 10, 5, 8, 4, 7}}, Case{{44100, 96000}, {4, 7, 6, 10}},
                          Case{{22050, 48000}, {3, 5, 7}}}) {
        SCOPED_TRACE(c.rates.output);
        std::vector<Waveform> waves;
        std::vector<uint64_t> edges;  // in half source samples
        uint64_t start = 0;
        // every length at every place within the period of the two grids, in a fixed mixed order
        for (uint64_t i = 0; i < 3 * 147 * c.lengths.size(); ++i) {
            int length = c.lengths[(i * 7 + i / 5) % c.lengths.size()];
            waves.push_back(squareCycle(length));
            edges.push_back(2 * start);
            edges.push_back(2 * start + static_cast<uint64_t>(length));
            start += static_cast<uint64_t>(length);
        }
        Bytes samples = drawn(c.rates, waves);
        ASSERT_EQ(samples.size(), outputAt(c.rates, 2 * start));
        for (size_t i = 1; i < edges.size(); ++i) {
            double exact = static_cast<double>(edges[i] * c.rates.output) / static_cast<double>(2 * c.rates.source);
            auto before = static_cast<size_t>(exact - 0.5);  // the last sample whose middle lies before the edge
            double a = samples[before] - 129.0, b = samples[before + 1] - 129.0;
            ASSERT_TRUE(a * b <= 0 && a != b) << "edge " << i;
            EXPECT_NEAR(static_cast<double>(before) + 0.5 + a / (a - b), exact, 0.005) << "edge " << i;
        }
    }
}

TEST(Retime, SineCyclesEvaluatedAtTheOutputTimes) {
    SignalChoices choices;
    choices.speed = 0;
    // the 15-sample zero bit spans 16.33 output samples; sample k is at phase k * 44100 / (15 * 48000)
    EXPECT_EQ(drawn(Rates{44100, 48000}, {prepareWaveforms(choices).zeroBit}),
              hexBytes("80 51 29 0D 03 0A 23 49 78 A7 D1 EE FC F7 E1 BD"));
    // -v5 scales the drawn levels as it scales the table rows: 81 becomes 105
    choices.volume = 5;
    EXPECT_EQ(slice(drawn(Rates{44100, 48000}, {prepareWaveforms(choices).zeroBit}), 0, 2), hexBytes("80 69"));
}

}  // namespace
