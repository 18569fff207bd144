// Finds where the signal crosses its running mid level, with hysteresis, so that a DC
// offset, a quiet or a drifting level and small noise do not change where cycles begin.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cycles/toneFilter.h"

struct Crossing {
    // Left unset, not zeros (as "= default" would leave the crossings resize() makes room
    // for): the reader makes room for as many crossings as a block can hold and fills in
    // those it finds, and zeros stored first cost a tenth of its time.
    Crossing() {}
    Crossing(double at, bool up, float lower, float passed) : time(at), rising(up), peak(lower), band(passed) {}
    double time;  // in samples from the start, interpolated between the two samples around it
    bool rising;
    // The lower of the peaks of the two halves of the cycle this crossing ends, as a
    // distance from the mid level, and the hysteresis band it had to pass: a half whose peak
    // barely passed the band is one that a little more noise would have lost, and two
    // cycles would have merged.
    float peak;
    float band;
};

// How crossings are told from noise: the width of a moving average that smooths the
// samples first (1: none), and the hysteresis band as a share of the running level.
struct Detector {
    int width = 1;
    float band = 0.3f;
};
constexpr int widestSmoothing = 8;
constexpr size_t keptSamples = mostTaps - 1;  // the samples a moving average or a tone filter looks back

struct CycleReader {
    Detector detector;
    ToneFilter filter;       // when it has taps, in place of the moving average, as many samples wide
    std::array<float, keptSamples> history{};      // the last samples, oldest first, for the moving average
    double samplesFollowed = 0;  // the time constant of the mid level and the level, in samples
    double follow = 0;       // weight of each run of samples in them
    double mid = 0;          // the running mid level
    double level = 0;        // ... and mean distance from it
    float previous = 0;      // the last sample's distance from the mid level
    double lastUp = 0;       // the last upward and downward passes of the mid level
    double lastDown = 0;
    bool high = false;
    float peak = 0;          // the largest distance from the mid level in the current half cycle
    float halfPeak = 0;      // the peak of the half cycle before it
    bool started = false;
    std::array<bool, 2> wanted{true, true};  // [rising]: the crossings handed out
    // The crossings carry their peaks; without them a crossing's peak says nothing, and the
    // reader keeps only the peaks of its last two half cycles, as it would with them.
    bool peaks = true;
    uint64_t count = 0;      // samples read so far
};

CycleReader makeCycleReader(double sampleRate, Detector detector);
// Appends the crossings confirmed in this block to `out`. A crossing counts once the signal
// has moved past the mid level by a share of its running level; its time is where it
// passed the mid level itself.
void readCrossings(CycleReader& reader, const float* samples, size_t count, std::vector<Crossing>& out);
// Lets `count` samples pass unread: the reader starts afresh after them.
void skipSamples(CycleReader& reader, size_t count);
// Changes the width of the moving average from the next sample on: the mid level, the level
// and the peaks the reader follows are sums of that many samples, and are scaled to it.
void setSmoothing(CycleReader& reader, int width);
// Smooths through the filter from the next sample on; a change of width ends it.
void setToneFilter(CycleReader& reader, const ToneFilter& filter);
