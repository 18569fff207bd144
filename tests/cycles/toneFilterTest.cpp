// The filter a scattered header tone's load is read through: its shape for each speed and
// rate, its sums against a plain convolution, and that a noisy load reads further with it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <regex>
#include <string>

#include "cycles/cycleReader.h"
#include "cycles/toneFilter.h"
#include "decode/loadRecord.h"
#include "testSupport.h"

namespace {

// The filter's gain at `cycles` per sample, as a share of its gain for a steady level.
double gainAt(const ToneFilter& filter, double cycles) {
    std::complex<double> sum;
    for (int k = 0; k < filter.count; ++k) {
        sum += static_cast<double>(filter.taps[static_cast<size_t>(k)]) * std::polar(1.0, -2 * M_PI * cycles * k);
    }
    return std::abs(sum) / filter.count;
}

// Both bit cycles' fundamentals pass (the short one of -f0 a fifth down, its 16 taps too
// few for a sharper edge); the highest frequency the rate holds, where only noise lies,
// hardly passes; the taps are symmetric, so that every crossing is delayed alike, and add
// up to their count.
TEST(ToneFilter, PassesBothFundamentalsAndStopsTheNoiseAboveThem) {
    struct Tone { double zero, one; int taps; };
    // 44100 Hz -f1, -f2, -f4, -f0; 48000 Hz -f4; 22050 Hz -f0
    for (const Tone& tone : {Tone{6, 10, 12}, Tone{5, 8, 10}, Tone{4, 7, 8}, Tone{15, 21, 16}, Tone{4.35, 7.6, 9},
                             Tone{5, 9, 10}}) {
        SCOPED_TRACE(tone.zero);
        ToneFilter filter = toneFilter({tone.zero, tone.one});
        ASSERT_EQ(filter.count, tone.taps);
        double sum = 0;
        for (int k = 0; k < filter.count; ++k) {
            sum += filter.taps[static_cast<size_t>(k)];
            EXPECT_FLOAT_EQ(filter.taps[static_cast<size_t>(k)], filter.taps[static_cast<size_t>(filter.count - 1 - k)]);
        }
        EXPECT_NEAR(sum, filter.count, 1e-4);
        EXPECT_NEAR(gainAt(filter, 1 / tone.zero), 1, 0.21);
        EXPECT_NEAR(gainAt(filter, 1 / tone.one), 1, 0.1);
        EXPECT_LT(gainAt(filter, 0.5), 0.1);
    }
    // a short cycle of 3 samples (-k at speeds 1 to 4) is read without one
    EXPECT_EQ(toneFilter({3, 5}).count, 0);
    EXPECT_EQ(toneFilter({3, 7}).count, 0);
}

// The sums, four at a time and one by one at the end, are the convolution's, for every
// length the taps can have.
TEST(ToneFilter, SumsAsAConvolutionDoes) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> level(-1, 1);
    std::vector<float> samples(mostTaps - 1 + 103);
    for (float& sample : samples) sample = level(rng);
    const float* newest = samples.data() + mostTaps - 1;
    for (int count = 3; count <= mostTaps; ++count) {
        SCOPED_TRACE(count);
        ToneFilter filter = toneFilter({5, 8}, count);
        ASSERT_EQ(filter.count, count);
        std::vector<float> smoothed(103);
        applyToneFilter(filter, newest, smoothed.size(), smoothed.data());
        for (size_t i = 0; i < smoothed.size(); ++i) {
            double sum = 0;
            for (int k = 0; k < count; ++k) sum += filter.taps[static_cast<size_t>(k)] * newest[static_cast<ptrdiff_t>(i) - k];
            ASSERT_NEAR(smoothed[i], sum, 1e-4) << i;
        }
    }
}

// A clean tone does not scatter; one whose cycles lie a tenth of a sample off scatters by
// that share of the distance from the decision to either mean.
TEST(ToneFilter, MeasuresHowFarATonesCyclesScatter) {
    std::array<double, toneWindow> tone{};
    for (size_t i = 0; i < toneWindow; ++i) tone[i] = i % 2 ? 10 : 6;
    EXPECT_DOUBLE_EQ(toneScatter(tone, {6, 10}), 0);
    for (size_t i = 0; i < toneWindow; ++i) tone[i] += i % 4 < 2 ? 0.1 : -0.1;
    EXPECT_NEAR(toneScatter(tone, {6, 10}), 0.05, 1e-9);
}

class FilteredLoads : public ScratchTest {
protected:
    // A 2048-byte image of Python's random.Random(seed), converted with `options`.
    void convert(int seed, const std::string& options) const {
        ASSERT_TRUE(shell("python3 -c \"import random\n"
                          "r = random.Random(" + std::to_string(seed) + "); open('n.bin', 'wb').write(bytes(r.getrandbits(8) for _ in range(2048)))\""));
        ASSERT_EQ(runWords("-d0 " + options + " -on.wav n.bin").status, 0);
    }
    void degrade(const std::string& how) const {
        ASSERT_TRUE(shell("python3 '" + std::string(SOURCE_DIR) + "/bench/degrade.py' n.wav d.wav " + how));
    }
};

// Gaussian noise 9.5 dB under a -f4 load scatters its header tone: read through the filter,
// its closest cycle lies above the marginal band, where a moving average of two samples
// put it at 14 to 17 %. (Its pages' margins average below half: it is called marginal for
// that.)
TEST_F(FilteredLoads, ReadFarFromTheDecisionUnderNoise) {
    convert(3, "-f4");
    for (const char* seed : {"1", "2"}) {
        degrade(std::string("noise 9.5 ") + seed);
        RunResult result = run({"--verify", "-d0", "d.wav"});
        EXPECT_EQ(result.status, 0) << seed;
        std::smatch margin;
        ASSERT_TRUE(std::regex_search(result.out, margin, std::regex("^d\\.wav: verified[^(]*\\(1 load, 8 pages, margin (\\d+) %")))
            << result.out;
        EXPECT_GE(std::stoi(margin[1]), marginalPercent) << result.out;
    }
}

// The header tone of a file retimed to 48000 Hz scatters: a dropout of 100 ms inside it
// ends the filter's output with a short half cycle, which reads as the zero that ends a sync
// byte; the signal is lost before the header record's first byte, and that is a tone that
// broke, no stretch of signal that is no load.
TEST_F(FilteredLoads, ADropoutInTheHeaderToneIsNoStray) {
    convert(4200, "-tc -f4 --rate 48000");
    degrade("dropout 0.6443422736045483 100");
    EXPECT_EQ(run({"--verify", "-d0", "d.wav"}).out, "d.wav: verified (1 load, 8 pages, margin 82 %)\n");
}

}  // namespace
