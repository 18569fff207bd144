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
// Below this level (of full scale 1) the signal counts as silence.
constexpr double silence = 1e-4;

// Sums over a run in four independent lanes, which the compiler can keep in one vector
// register: a single running sum would wait for each addition in turn.
template <typename Term>
float sumOf(const float* samples, size_t count, Term term) {
    float lanes[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (size_t lane = 0; lane < 4; ++lane) lanes[lane] += term(samples[i + lane]);
    }
    for (; i < count; ++i) lanes[0] += term(samples[i]);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace

// Smooths a run in place by the moving average of `width` samples, whose sum stands for it:
// the scale does not matter to a crossing, and its delay is the same for every crossing.
void smooth(CycleReader& reader, float* samples, size_t count) {
    int width = reader.detector.width;
    if (width <= 1) return;
    auto& history = reader.history;
    for (size_t i = 0; i < count; ++i) {
        float sample = samples[i];
        float sum = sample;
        for (int k = 0; k + 1 < width; ++k) sum += history[k];
        for (int k = width - 2; k > 0; --k) history[k] = history[k - 1];
        history[0] = sample;
        samples[i] = sum;
    }
}

CycleReader makeCycleReader(double sampleRate, Detector detector) {
    CycleReader reader;
    reader.detector = detector;
    reader.samplesFollowed = followSeconds * sampleRate;
    reader.follow = 1 - std::exp(-static_cast<double>(run) / reader.samplesFollowed);
    return reader;
}

void readCrossings(CycleReader& reader, const float* samples, size_t count, std::vector<Crossing>& out) {
    float clean[run];
    for (size_t from = 0; from < count; from += run) {
        size_t part = std::min(run, count - from);
        std::copy_n(samples + from, part, clean);
        float sum = sumOf(clean, part, [](float sample) { return sample; });
        if (!std::isfinite(sum)) {
            // Samples that are no numbers, or too large to add, count as the mid level.
            for (size_t i = 0; i < part; ++i) {
                if (!std::isfinite(clean[i]) || std::fabs(clean[i]) >= 1e30f) clean[i] = 0.0f;
            }
        }
        smooth(reader, clean, part);
        if (reader.detector.width > 1 || !std::isfinite(sum)) sum = sumOf(clean, part, [](float sample) { return sample; });
        const float* block = clean;
        double mean = sum / static_cast<float>(part);
        if (!reader.started) {
            reader.mid = mean;
            reader.started = true;
        }
        // A block's last run may be short: it weighs as many samples as it has.
        double follow = part == run ? reader.follow : 1 - std::exp(-static_cast<double>(part) / reader.samplesFollowed);
        reader.mid += (mean - reader.mid) * follow;
        float mid = static_cast<float>(reader.mid);
        float spread = sumOf(block, part, [mid](float sample) { return std::fabs(sample - mid); });
        reader.level += (spread / static_cast<float>(part) - reader.level) * follow;
        float band = static_cast<float>(reader.detector.band * reader.level + silence);
        // Kept in locals through the loop: push_back could otherwise change them, for all
        // the compiler knows, and they would go through memory at every sample.
        float previous = reader.previous;
        double lastUp = reader.lastUp, lastDown = reader.lastDown;
        bool high = reader.high;
        // A moving average is late by half its width less one sample: its crossings are
        // moved back by as much, so that every detector's times agree.
        double at = static_cast<double>(reader.count + from) - (reader.detector.width - 1) / 2.0;
        for (size_t i = 0; i < part; ++i, at += 1) {
            float distance = block[i] - mid;
            if (high) {
                if (previous >= 0 && distance < 0) lastDown = at - distance / (distance - previous);
                if (distance < -band) {
                    high = false;
                    if (reader.wanted[0]) out.push_back({lastDown, false});
                }
            } else {
                if (previous < 0 && distance >= 0) lastUp = at - distance / (distance - previous);
                if (distance > band) {
                    high = true;
                    if (reader.wanted[1]) out.push_back({lastUp, true});
                }
            }
            previous = distance;
        }
        reader.previous = previous;
        reader.lastUp = lastUp;
        reader.lastDown = lastDown;
        reader.high = high;
    }
    reader.count += count;
}

void skipSamples(CycleReader& reader, size_t count) {
    reader.count += count;
    reader.started = false;
    reader.history.fill(0);
    reader.previous = 0;
    reader.high = false;
}
