// Crossings found in a signal: where they lie, that small wiggles are not crossings, and
// that the blocks the signal comes in do not change them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cycles/cycleReader.h"

namespace {

std::vector<Crossing> crossingsOf(const std::vector<float>& samples, Detector detector, size_t most) {
    CycleReader reader = makeCycleReader(44100, detector);
    std::vector<Crossing> out;
    std::mt19937 rng(4);
    for (size_t at = 0; at < samples.size();) {
        size_t part = std::min(samples.size() - at, most == 0 ? samples.size() : 16 * (1 + rng() % most));
        readCrossings(reader, samples.data() + at, part, out);
        at += part;
    }
    return out;
}

// A square wave of 16-sample cycles, low for 8 then high for 8, with a wiggle of a tenth
// of its height inside each half: every crossing lies half a sample before the first
// sample of its new half, where the line between the two samples around it meets the mid
// level, and the wiggles are none. Each 16 samples hold a whole cycle, so that the mid
// level stays put.
TEST(CycleReader, CrossingsLieBetweenTheSamplesAroundThem) {
    std::vector<float> samples;
    for (int cycle = 0; cycle < 400; ++cycle) {
        for (int i = 0; i < 16; ++i) {
            float wiggle = i % 8 == 3 ? 0.05f : -0.05f;
            samples.push_back(i < 8 ? -0.5f + wiggle : 0.5f - wiggle);
        }
    }
    for (int width : {1, 2, 5}) {
        std::vector<Crossing> crossings = crossingsOf(samples, {width, 0.15f}, 0);
        ASSERT_EQ(crossings.size(), 799u) << width;  // the first falling one has no high before it
        for (size_t i = 0; i < crossings.size(); ++i) {
            // A moving average starts from silence: its mid level takes a while to settle.
            double expected = 7.5 + 8.0 * static_cast<double>(i);
            EXPECT_NEAR(crossings[i].time, expected, i < 400 ? 0.5 : 1e-3) << width << " crossing " << i;
            EXPECT_EQ(crossings[i].rising, i % 2 == 0) << width << " crossing " << i;
        }
    }
}

// Square waves from a crossing at every sample to halves longer than a group of samples:
// every half cycle is confirmed once, by turns rising and falling, next to its first sample,
// and none is lost or doubled where many or none fall within one group.
TEST(CycleReader, EveryHalfCycleIsConfirmedOnceAtAnyLength) {
    for (int half : {1, 2, 3, 5, 8, 75}) {
        std::vector<float> samples;
        int cycles = 4000 / half;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            for (int i = 0; i < 2 * half; ++i) samples.push_back(i < half ? -0.5f : 0.5f);
        }
        std::vector<Crossing> crossings = crossingsOf(samples, {1, 0.15f}, 3);
        ASSERT_EQ(crossings.size(), static_cast<size_t>(2 * cycles - 1)) << half;
        for (size_t i = 0; i < crossings.size(); ++i) {
            // Where the jump passes the mid level, which starts from the first samples' mean
            // and follows the slowest wave a little: between the two samples of the jump.
            EXPECT_NEAR(crossings[i].time, half - 0.5 + half * static_cast<double>(i), 0.5) << half << " crossing " << i;
            EXPECT_EQ(crossings[i].rising, i % 2 == 0) << half << " crossing " << i;
        }
    }
}

// A noisy sine read whole and in blocks of any whole number of runs gives the very same
// crossings: what a block leaves over is carried into the next.
TEST(CycleReader, BlocksDoNotChangeTheCrossings) {
    std::mt19937 rng(9);
    std::normal_distribution<float> noise(0, 0.15f);
    std::vector<float> samples;
    for (int i = 0; i < 20000; ++i) samples.push_back(0.2f + 0.5f * std::sin(i * 0.7f) + noise(rng));
    for (int width : {1, 2, 5}) {
        std::vector<Crossing> whole = crossingsOf(samples, {width, 0.15f}, 0);
        ASSERT_GT(whole.size(), 3000u);
        for (size_t most : {1, 3, 63, 300}) {
            std::vector<Crossing> parts = crossingsOf(samples, {width, 0.15f}, most);
            ASSERT_EQ(parts.size(), whole.size()) << width << " in blocks of up to " << most;
            for (size_t i = 0; i < whole.size(); ++i) {
                ASSERT_EQ(parts[i].time, whole[i].time) << width << " in blocks of up to " << most << ", crossing " << i;
                ASSERT_EQ(parts[i].rising, whole[i].rising);
            }
        }
    }
}

// Blocks read without the crossings' peaks, as a search reads noise, leave the reader as
// reading them with peaks would, so that the blocks after them give the very same
// crossings, peaks and all. Fast noisy cycles, and slow ones whose halves span groups and
// blocks.
TEST(CycleReader, BlocksReadWithoutPeaksLeaveTheReaderAsWithThem) {
    std::mt19937 rng(12);
    std::normal_distribution<float> noise(0, 0.15f);
    std::vector<float> samples;
    for (int i = 0; i < 30000; ++i) {
        float period = i % 10000 < 5000 ? 9.0f : 300.0f;
        samples.push_back(0.5f * std::sin(static_cast<float>(i) * 6.2832f / period) + noise(rng) / (period > 10 ? 8 : 1));
    }
    for (int width : {1, 2, 5}) {
        CycleReader full = makeCycleReader(44100, {width, 0.15f}), partial = full;
        size_t blocks = 0, crossings = 0;
        for (size_t at = 0; at < samples.size(); ++blocks) {
            size_t part = std::min(samples.size() - at, 16 * (1 + rng() % 40));
            std::vector<Crossing> fully, partly;
            partial.peaks = blocks % 2 == 1;
            readCrossings(full, samples.data() + at, part, fully);
            readCrossings(partial, samples.data() + at, part, partly);
            ASSERT_EQ(partly.size(), fully.size()) << width << ", block " << blocks;
            for (size_t i = 0; i < fully.size(); ++i) {
                ASSERT_EQ(partly[i].time, fully[i].time) << width << ", block " << blocks;
                if (partial.peaks) {
                    ASSERT_EQ(partly[i].peak, fully[i].peak) << width << ", block " << blocks;
                }
            }
            ASSERT_EQ(partial.peak, full.peak) << width << ", block " << blocks;
            ASSERT_EQ(partial.halfPeak, full.halfPeak) << width << ", block " << blocks;
            crossings += fully.size();
            at += part;
        }
        EXPECT_GT(crossings, 3000u) << width;
    }
}

}  // namespace
