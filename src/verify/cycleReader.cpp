#include "verify/cycleReader.h"

#include <cmath>

namespace {

// The mid level follows over a few milliseconds: longer than the longest bit cycle at
// any rate, short enough for a high-pass filter's droop and a slow drift.
constexpr double midSeconds = 0.002;
constexpr double levelSeconds = 0.002;
// A crossing is confirmed this far past the mid level, as a share of the mean distance
// from it (the full amplitude of a square wave, 0.64 of it for a sine).
constexpr double hysteresis = 0.3;
// Below this level (of full scale 1) the signal counts as silence.
constexpr double silence = 1e-4;

double weightFor(double seconds, double sampleRate) { return 1 - std::exp(-1 / (seconds * sampleRate)); }

}  // namespace

CycleReader makeCycleReader(double sampleRate) {
    CycleReader reader;
    reader.midFollow = weightFor(midSeconds, sampleRate);
    reader.levelFollow = weightFor(levelSeconds, sampleRate);
    return reader;
}

void readCrossings(CycleReader& reader, const float* samples, size_t count, std::vector<Crossing>& out) {
    if (count > 0 && !reader.started) {
        reader.mid = samples[0];
        reader.started = true;
    }
    double mid = reader.mid, level = reader.level, previous = reader.previous;
    double lastUp = reader.lastUp, lastDown = reader.lastDown;
    bool high = reader.high;
    double at = static_cast<double>(reader.count);
    for (size_t i = 0; i < count; ++i, at += 1) {
        double sample = samples[i];
        if (!std::isfinite(sample)) sample = 0;
        mid += (sample - mid) * reader.midFollow;
        double distance = sample - mid;
        level += (std::fabs(distance) - level) * reader.levelFollow;
        double band = hysteresis * level + silence;
        if (high) {
            if (previous >= 0 && distance < 0) lastDown = at - distance / (distance - previous);
            if (distance < -band) {
                high = false;
                out.push_back({lastDown, false});
            }
        } else {
            if (previous < 0 && distance >= 0) lastUp = at - distance / (distance - previous);
            if (distance > band) {
                high = true;
                out.push_back({lastUp, true});
            }
        }
        previous = distance;
    }
    reader.mid = mid;
    reader.level = level;
    reader.previous = previous;
    reader.lastUp = lastUp;
    reader.lastDown = lastDown;
    reader.high = high;
    reader.count += count;
}
