#include "verify/cycleReader.h"

#include <algorithm>
#include <cmath>

namespace {

// The mid level follows over a few milliseconds: longer than the longest bit cycle at
// any rate, short enough for a high-pass filter's droop and a slow drift.
constexpr double followSeconds = 0.01;
// Mid level and level are followed once per run of this many samples, from the run's
// mean and mean distance: the samples themselves then only meet a compare each.
constexpr size_t run = 16;
// A crossing is confirmed this far past the mid level, as a share of the mean distance
// from it (the full amplitude of a square wave, 0.64 of it for a sine).
constexpr double hysteresis = 0.3;
// Below this level (of full scale 1) the signal counts as silence.
constexpr double silence = 1e-4;

}  // namespace

CycleReader makeCycleReader(double sampleRate) {
    CycleReader reader;
    reader.samplesFollowed = followSeconds * sampleRate;
    reader.follow = 1 - std::exp(-static_cast<double>(run) / reader.samplesFollowed);
    return reader;
}

void readCrossings(CycleReader& reader, const float* samples, size_t count, std::vector<Crossing>& out) {
    float clean[run];
    for (size_t from = 0; from < count; from += run) {
        size_t part = std::min(run, count - from);
        float sum = 0;
        for (size_t i = 0; i < part; ++i) {
            float sample = samples[from + i];
            clean[i] = std::isfinite(sample) ? sample : 0.0f;
            sum += clean[i];
        }
        double mean = sum / static_cast<float>(part);
        if (!reader.started) {
            reader.mid = mean;
            reader.started = true;
        }
        // A block's last run may be short: it weighs as many samples as it has.
        double follow = part == run ? reader.follow : 1 - std::exp(-static_cast<double>(part) / reader.samplesFollowed);
        reader.mid += (mean - reader.mid) * follow;
        float mid = static_cast<float>(reader.mid), spread = 0;
        for (size_t i = 0; i < part; ++i) spread += std::fabs(clean[i] - mid);
        reader.level += (spread / static_cast<float>(part) - reader.level) * follow;
        float band = static_cast<float>(hysteresis * reader.level + silence);
        double at = static_cast<double>(reader.count + from);
        for (size_t i = 0; i < part; ++i, at += 1) {
            float distance = clean[i] - mid;
            float previous = reader.previous;
            reader.previous = distance;
            if (reader.high) {
                if (previous >= 0 && distance < 0) reader.lastDown = at - distance / (distance - previous);
                if (distance < -band) {
                    reader.high = false;
                    out.push_back({reader.lastDown, false});
                }
            } else {
                if (previous < 0 && distance >= 0) reader.lastUp = at - distance / (distance - previous);
                if (distance > band) {
                    reader.high = true;
                    out.push_back({reader.lastUp, true});
                }
            }
        }
    }
    reader.count += count;
}
