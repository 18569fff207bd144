// Bits read by the shape of their cycles where crossings cannot read them: a smeared half
// cycle, a moved crossing, cycle lengths learned a little off.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cycles/cycleReader.h"
#include "cycles/shapeReader.h"

namespace {

// Square cycles of 4 samples for a zero and 7 for a one (low half first, the middle sample
// of a one on the mid level), as the converter writes them at its fastest speed, on a DC
// offset.
std::vector<float> cyclesOf(const std::vector<bool>& bits, float sign) {
    std::vector<float> samples(8, 0.1f);  // before the first cycle, which begins at 7.5
    for (bool one : bits) {
        int half = one ? 3 : 2;
        for (int i = 0; i < half; ++i) samples.push_back(0.1f - sign * 0.8f);
        if (one) samples.push_back(0.1f);
        for (int i = 0; i < half; ++i) samples.push_back(0.1f + sign * 0.8f);
    }
    samples.resize(samples.size() + 400, 0.1f);  // a silence, where reading stops
    return samples;
}

std::vector<bool> bitsOf(const std::vector<Crossing>& crossings, double start, const CycleMeans& means) {
    std::vector<bool> bits;
    for (const Crossing& crossing : crossings) {
        bits.push_back(crossing.time - start > means.decision());
        start = crossing.time;
    }
    return bits;
}

TEST(ShapeReader, ReadsBitsWhoseCrossingsAreLost) {
    std::mt19937 rng(5);
    std::vector<bool> bits;
    for (int i = 0; i < 2000; ++i) bits.push_back(rng() & 1);
    for (bool rising : {false, true}) {
        SCOPED_TRACE(rising);
        float sign = rising ? -1.0f : 1.0f;
        std::vector<float> samples = cyclesOf(bits, sign);
        // Every tenth zero's first half rises to just past the mid level, and every tenth
        // one's second half starts two samples late: a crossing is lost, another moves.
        size_t at = 8, zeros = 0, ones = 0;
        for (bool one : bits) {
            if (!one && ++zeros % 10 == 0) samples[at] = samples[at + 1] = 0.1f + sign * 0.05f;
            if (one && ++ones % 10 == 0) samples[at + 4] = samples[at + 5] = 0.1f - sign * 0.3f;
            at += one ? 7 : 4;
        }
        // Lengths learned two hundredths of a sample long drift by tens of samples over the
        // record, unless the reading follows the signal.
        CycleMeans means{4.02, 7.02};
        std::vector<Crossing> crossings;
        readByShape(samples.data(), samples.size(), 100.0, 107.5, means, rising, 0.8f, bits.size() + 50, crossings);
        // Each bit is judged with the three after it: the last few, before the silence, are
        // left to the detectors.
        ASSERT_LE(crossings.size(), bits.size());
        ASSERT_GE(crossings.size(), bits.size() - 3);
        std::vector<bool> read = bitsOf(crossings, 107.5, means);
        EXPECT_EQ(read, std::vector<bool>(bits.begin(), bits.begin() + static_cast<long>(read.size())));
        double end = 100.0 + static_cast<double>(at) - 0.5;  // of the last cycle
        for (size_t i = read.size(); i < bits.size(); ++i) end -= bits[i] ? 7 : 4;
        EXPECT_NEAR(crossings.back().time, end, 0.5);
        EXPECT_EQ(crossings.back().rising, rising);
        EXPECT_EQ(crossings.back().band, 0.0f);  // no hysteresis placed it
    }
}

}  // namespace
