// The decoding core fed as a page would feed it: samples handed in by a source, in blocks
// of any size, give the same loads as the whole file at once; samples fed as they arrive,
// in pieces of any size, give the report of a file of the same samples.
#include <algorithm>
#include <cmath>
#include <random>

#include "../testSupport.h"
#include "verify/wholeReport.h"
#include "decode/rawStream.h"
#include "decode/recordingDecoder.h"
#include "verify/verdict.h"
#include "verify/wavMaker.h"

namespace {

class Decoder : public ScratchTest {};

// The loads as a list of (page&bank, checksum right) per page, for comparison.
std::vector<std::pair<int, bool>> pagesOf(const std::vector<LoadRecord>& loads) {
    std::vector<std::pair<int, bool>> pages;
    for (const LoadRecord& load : loads) {
        for (const PageRecord& page : load.pages) pages.emplace_back(page.pageAndBank, page.checksumRight);
    }
    return pages;
}

TEST_F(Decoder, BlocksOfAnySizeGiveTheSameLoads) {
    writeFile("a.bin", startingImage(2048, 6));
    writeFile("b.bin", startingImage(4096, 7));
    ASSERT_EQ(run({"-d0", "-f2", "-otape.wav", "a.bin+b.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-r", "-otape.raw", "a.bin+b.bin"}).status, 0);
    std::vector<float> samples = floatsOf(readFile("tape.wav"));
    std::vector<std::pair<int, bool>> whole;
    for (size_t most : {size_t{1} << 20, size_t{7}, size_t{1}}) {
        size_t at = 0, call = 0;
        SampleSource source{44100, 1, [&](float* out, size_t frames) {
            size_t part = std::min({frames, samples.size() - at, most == 7 ? 1 + call++ % most : most});
            std::copy_n(samples.begin() + static_cast<long>(at), part, out);
            at += part;
            return part;
        }};
        RecordingReport report;
        decodeSource(source, {Channel::automatic, false}, report);
        ASSERT_TRUE(verified(report)) << most;
        ASSERT_EQ(report.loads.size(), 2u);
        if (whole.empty()) whole = pagesOf(report.loads);
        EXPECT_EQ(pagesOf(report.loads), whole) << "reads of at most " << most << " frames";
    }
    EXPECT_EQ(whole.size(), 24u);

    Bytes raw = readFile("tape.raw");
    RawDecoder bytewise = makeRawDecoder(false);
    for (uint8_t byte : raw) decodeStreamBytes(bytewise, &byte, 1);
    finishStream(bytewise);
    EXPECT_EQ(pagesOf(bytewise.loads), whole);
}

// What is heard live, fed in the pieces a sound card or a page's audio callback gives,
// is reported as --verify reports a file of it, to the last margin; the load being read
// shows its pages as they come. The signal has noise, so that the margins are not all
// alike; in stereo, noise on the left, so that the channel is chosen while it is fed, and
// the first load shows only once it has been chosen.
TEST_F(Decoder, PiecesFedAsTheyArriveGiveTheReportOfTheFile) {
    writeFile("a.bin", startingImage(2048, 6));
    writeFile("b.bin", startingImage(4096, 7));
    ASSERT_EQ(run({"-d0", "-f2", "-otape.wav", "a.bin+b.bin"}).status, 0);
    std::vector<float> signal = floatsOf(readFile("tape.wav"));
    for (int channels : {1, 2}) {
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0, 0.2f);
        std::vector<float> frames;
        for (float sample : signal) {
            if (channels == 2) frames.push_back(noise(random));
            frames.push_back(sample + noise(random));
        }
        const size_t width = static_cast<size_t>(channels), length = frames.size() / width;
        size_t given = 0;
        SampleSource source{44100, channels, [&](float* out, size_t count) {
            count = std::min(count, length - given);
            std::copy_n(frames.begin() + static_cast<long>(width * given), width * count, out);
            given += count;
            return count;
        }};
        RecordingReport file;
        file.name = "heard";
        decodeSource(source, {Channel::automatic, false}, file);
        ASSERT_TRUE(verified(file)) << channels;
        ASSERT_LT(file.loads[0].margin.percent, 90);
        std::string whole = verifyJsonOf({file});
        for (size_t piece : {size_t{1}, size_t{333}, size_t{2048}, size_t{5000}, size_t{16384}, size_t{1} << 22}) {
            RecordingReport report;
            report.name = "heard";
            RecordingDecoding decoding = startDecoding(44100, channels, {Channel::automatic, false}, report);
            std::vector<size_t> pagesSeen(2);  // the most pages of each load seen being read
            for (size_t at = 0; at < length; at += piece) {
                ASSERT_TRUE(feedDecoding(decoding, &frames[width * at], std::min(piece, length - at), report, {}));
                if (const LoadRecord* load = loadBeingRead(decoding); load && report.loads.size() < 2) {
                    EXPECT_EQ(load->pagesExpected, report.loads.empty() ? 8 : 16);
                    pagesSeen[report.loads.size()] = std::max(pagesSeen[report.loads.size()], load->pages.size());
                }
            }
            endDecoding(decoding, report, {});
            EXPECT_EQ(verifyJsonOf({report}), whole) << channels << " channels, pieces of " << piece << " frames";
            if (piece <= 2048) {
                EXPECT_EQ(pagesSeen, (std::vector<size_t>{channels == 1 ? 7u : 0u, 15}))
                    << channels << " channels, pieces of " << piece << " frames";
            }
        }
    }
}

// The search through noise: seconds of hiss before, between and after two recordings,
// loud enough that every detector sees crossings all through it, lose no load and move
// none; each header tone is found as early as in its own file, and its load read alike.
TEST_F(Decoder, LoadsAmidNoiseAreFoundAsEarlyAndReadAsInTheirOwnFiles) {
    writeFile("a.bin", startingImage(2048, 6));
    writeFile("b.bin", startingImage(4096, 7));
    ASSERT_EQ(run({"-d0", "-f2", "-oa.wav", "a.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-k", "-ob.wav", "b.bin"}).status, 0);
    auto decode = [](const std::vector<float>& samples) {
        size_t at = 0;
        SampleSource source{44100, 1, [&](float* out, size_t frames) {
            size_t part = std::min(frames, samples.size() - at);
            std::copy_n(samples.begin() + static_cast<long>(at), part, out);
            at += part;
            return part;
        }};
        RecordingReport report;
        decodeSource(source, {Channel::automatic, false}, report);
        return report;
    };
    std::vector<float> a = floatsOf(readFile("a.wav")), b = floatsOf(readFile("b.wav"));
    // The second without its clearing tone: its header tone comes straight after the hiss.
    // Noise on both keeps the edges of their tones from running steady, which would send
    // the search the slow way.
    b.erase(b.begin(), b.begin() + 44100 * 12 / 100);
    std::mt19937 random(5);
    std::normal_distribution<float> hiss(0, 0.3f), fuzz(0, 0.15f);
    for (std::vector<float>* recording : {&a, &b}) {
        for (float& sample : *recording) sample += fuzz(random);
    }
    RecordingReport own[] = {decode(a), decode(b)};
    std::vector<float> heard;
    auto addNoise = [&](double seconds) {
        for (auto n = static_cast<size_t>(seconds * 44100); n > 0; --n) heard.push_back(hiss(random));
    };
    addNoise(3.3);
    double aAt = static_cast<double>(heard.size()) / 44100;
    heard.insert(heard.end(), a.begin(), a.end());
    addNoise(2.71);
    double bAt = static_cast<double>(heard.size()) / 44100;
    heard.insert(heard.end(), b.begin(), b.end());
    addNoise(1.9);
    RecordingReport report = decode(heard);
    ASSERT_EQ(report.loads.size(), 2u);
    const double shifts[] = {aAt, bAt};
    for (size_t i = 0; i < 2; ++i) {
        const LoadRecord &load = report.loads[i], &alone = own[i].loads.at(0);
        EXPECT_TRUE(loadVerified(load)) << i;
        EXPECT_NEAR(load.at.seconds, alone.at.seconds + shifts[i], 1e-4) << i;
        EXPECT_EQ(pagesOf({load}), pagesOf({alone})) << i;
        EXPECT_NEAR(load.margin.percent, alone.margin.percent, 0.5) << i;
        // A tone that scatters under the noise on it is read through a filter shaped from
        // it, which takes a little of the tone's start where hiss comes before it.
        EXPECT_LE(load.toneBytes, alone.toneBytes) << i;
        EXPECT_GE(load.toneBytes, alone.toneBytes * 15 / 16) << i;
    }
}

// A tone for `seconds`: the given bytes of tone again and again.
std::vector<float> toneOf(const std::vector<float>& bytes, double seconds, double rate) {
    std::vector<float> samples;
    auto frames = static_cast<size_t>(seconds * rate);
    while (samples.size() < frames) samples.insert(samples.end(), bytes.begin(), bytes.end());
    samples.resize(frames);
    return samples;
}

struct Heard {
    const char* what;
    double rate;
    std::vector<float> samples;
    double stopsAt;  // seconds fed when the reading stops; past the end: it reads them all
    bool stoppedEarly;
    size_t loads;
};

// The reading of what is heard live ends where the reading of a file of the same samples
// ends, with the file's report: after a long stretch with no load begun or read, a tone
// included, and after a load at a tone that goes on, which a group's loads never stand
// so far apart as to be taken for.
TEST_F(Decoder, LiveReadingEndsWhereAFileOfItEnds) {
    std::mt19937 random(4);
    std::normal_distribution<float> hiss(0, 0.01f);
    std::vector<float> noise(static_cast<size_t>((noLoadSeconds + 60) * 8000));
    for (float& sample : noise) sample = hiss(random);
    writeFile("a.bin", startingImage(2048, 6));
    writeFile("b.bin", startingImage(4096, 7));
    ASSERT_EQ(run({"-d0", "-06", "-116", "-oload.wav", "a.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-06", "-116", "-h10", "-ogroup.wav", "a.bin+b.bin"}).status, 0);
    std::vector<float> load = floatsOf(readFile("load.wav")), group = floatsOf(readFile("group.wav"));
    double loadEnds = static_cast<double>(load.size()) / 44100 - 0.5;  // before its trailer tone
    // the trailer tone's last hundred bytes, 88 samples each, repeat without a seam
    const std::vector<float> trailer(load.end() - 88 * 100, load.end());
    std::vector<float> toneAfter = toneOf(trailer, 100, 44100);
    load.insert(load.end(), toneAfter.begin(), toneAfter.end());
    const Heard cases[] = {
        {"hiss", 8000, noise, noLoadSeconds, true, 0},
        {"a header tone alone", 8000, toneOf(trailer, noLoadSeconds + 60, 8000), noLoadSeconds, true, 0},
        {"a load, then a tone that goes on", 44100, load, loadEnds + toneAfterLoadSeconds, false, 1},
        {"two loads 30 s of tone apart", 44100, group, 1e9, false, 2},
    };
    for (const Heard& c : cases) {
        size_t given = 0;
        SampleSource source{c.rate, 1, [&](float* out, size_t count) {
            count = std::min(count, c.samples.size() - given);
            std::copy_n(c.samples.begin() + static_cast<long>(given), count, out);
            given += count;
            return count;
        }};
        RecordingReport file;
        decodeSource(source, {Channel::automatic, false}, file);
        RecordingReport heard;
        RecordingDecoding decoding = startDecoding(c.rate, 1, {Channel::automatic, false}, heard);
        constexpr size_t piece = 16384;  // the reading stops inside the last piece fed
        size_t fed = 0;
        while (fed < c.samples.size()) {
            size_t part = std::min(piece, c.samples.size() - fed);
            fed += part;
            if (!feedDecoding(decoding, &c.samples[fed - part], part, heard, {})) break;
        }
        double last = static_cast<double>(fed) / c.rate, shortest = last - piece / c.rate;
        double stopsAt = std::min(c.stopsAt, static_cast<double>(c.samples.size()) / c.rate);
        EXPECT_TRUE(stopsAt > shortest && stopsAt <= last + blockFrames / c.rate) << c.what << ": stopped at " << last << " s";
        endDecoding(decoding, heard, {});
        EXPECT_EQ(heard.stoppedEarly, c.stoppedEarly) << c.what;
        EXPECT_EQ(heard.loads.size(), c.loads) << c.what;
        EXPECT_EQ(verifyJsonOf({heard}), verifyJsonOf({file})) << c.what;
    }
}

// The level counts every sample at or beyond full scale, of either sign, wherever it falls
// in a block: in the registers' part or the tail, in a block loud enough to count or not.
TEST(SignalLevel, CountsEveryClippedSampleAndTheLoudest) {
    struct Case {
        size_t count;
        std::vector<std::pair<size_t, float>> loud;  // (index, sample), the others 0.5
        float peak;
        uint64_t clipped;
    };
    const std::vector<Case> cases = {
        {4096, {}, 0.5f, 0},
        {4096, {{17, -0.98f}}, 0.98f, 0},
        {4096, {{10, -fullScale}}, fullScale, 1},
        {4096, {{0, fullScale}, {4095, -1.0f}}, 1.0f, 2},
        {37, {{36, -1.5f}}, 1.5f, 1},
        {37, {{3, 1.0f}, {20, -0.995f}, {33, 0.989f}}, 1.0f, 2},
        {5, {{4, 0.7f}}, 0.7f, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> samples(c.count, 0.5f);
        for (auto [at, sample] : c.loud) samples[at] = sample;
        SignalLevel level;
        measureLevel(level, samples.data(), samples.size());
        measureLevel(level, samples.data(), 3);  // a second block adds to the first
        EXPECT_EQ(level.peak, c.peak) << c.count;
        uint64_t inFirstThree = std::count_if(samples.begin(), samples.begin() + 3, [](float s) { return std::fabs(s) >= fullScale; });
        EXPECT_EQ(level.clipped, c.clipped + inFirstThree) << c.count;
        EXPECT_EQ(level.samples, c.count + 3);
    }
}

}  // namespace
