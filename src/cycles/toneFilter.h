// How a load whose header tone scatters is read: through a low-pass filter shaped from the
// tone's cycle lengths, and with means that follow a change of speed together. A moving
// average passes noise up to far above the two bit cycles' fundamentals, and blurs a short
// cycle into the long ones beside it; a windowed sinc passes both fundamentals, leaves out
// the noise above them and, with its negative lobes, keeps a short cycle's crossings where
// they were. A clean tone's load is read as before, at its cost.
#pragma once

#include <array>
#include <cstddef>

#include "cycles/bitDecider.h"

// At most this many taps; the filter looks back one sample less.
constexpr int mostTaps = 16;

// A symmetric filter, which delays every crossing by half its length less one sample, as a
// moving average of as many samples does. Its taps add up to their count, so that the mid
// level, the level and the peaks it gives are on the scale of that moving average's sums.
struct ToneFilter {
    int count = 0;    // 0: none, the moving average reads
    double zero = 0;  // the short cycle it was shaped for, in samples
    std::array<float, mostTaps> taps{};
};

// The filter for a load whose header tone has these means, in samples, `count` taps long
// (0: as many as its cycles ask for); none where the short cycle is too short for a filter
// to leave out noise that no smoothing lets through.
ToneFilter toneFilter(const CycleMeans& means, int count = 0);
// smoothed[i] = the filter's sum over newest[i - count + 1] .. newest[i]; `newest` must
// have count - 1 samples before it.
void applyToneFilter(const ToneFilter& filter, const float* newest, size_t count, float* smoothed);

// How far a header tone's cycles scatter about their two means, as a share of the distance
// from the decision to either.
double toneScatter(const std::array<double, toneWindow>& tone, const CycleMeans& means);

struct CycleReader;
struct Detector;
// Sets the reader of a load, `own` (its detector) and `means` to read the load as its
// header tone asks for: a scattered tone's through the filter (none at the shortest
// cycles), its means moving together.
void shapeReading(CycleReader& reader, Detector& own, CycleMeans& means, const std::array<double, toneWindow>& tone);
// Shapes the reader's filter anew, as many taps long, once the load's speed has moved far
// from the one it was shaped for: wow and drift would leave a fundamental outside it.
void retuneToneFilter(CycleReader& reader, const CycleMeans& means);
