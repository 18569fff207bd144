#include "cycles/humFilter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Windows of 5 ms follow a 50 or 60 Hz hum closely and average many bit cycles out, even
// the longest a load is drawn with; a span of 8 of them covers two cycles of hum.
constexpr double windowSeconds = 0.005;
constexpr size_t spanWindows = 8;
// Hum of amplitude a at f Hz moves the windows' means by 4·a·f·window on average from one
// to the next; against the signal's spread s that is 1.4·h for 50 Hz hum whose RMS is h
// times the signal's. The bit cycles' own leftovers in a window stay under a fifth.
constexpr double humShows = 0.5;
// A search that has heard this many spans of signal (2 s) without hum has none to find:
// ten minutes of noise are not all weighed.
constexpr size_t spansWatched = 50;
// Below this spread (of full scale 1) the span is silence, whose means say nothing.
constexpr double quiet = 1e-3;
// The high-pass's corner: far under the fastest bit cycles' fundamentals, over the hum's
// third harmonic.
constexpr double cornerHz = 300;

void setHighPass(HumRemover& remover, double sampleRate) {
    const double pi = std::acos(-1.0);
    double w = std::tan(pi * cornerHz / sampleRate);
    double q = std::sqrt(0.5);
    double norm = 1 / (1 + w / q + w * w);
    remover.b0 = norm;
    remover.b1 = -2 * norm;
    remover.b2 = norm;
    remover.a1 = 2 * (w * w - 1) * norm;
    remover.a2 = (1 - w / q + w * w) * norm;
}

// Ends a window: its mean's step from the one before, and its spread, go to the span.
bool endWindow(HumRemover& remover) {
    double n = static_cast<double>(remover.inWindow);
    double mean = remover.sum / n;
    double variance = std::max(0.0, remover.squares / n - mean * mean);
    remover.inWindow = 0;
    remover.sum = remover.squares = 0;
    if (!std::isfinite(mean) || !std::isfinite(variance)) {
        // a sample that is no number, or too large to square, says nothing of hum, and
        // would start the filter from no level
        remover.haveMean = false;
        return false;
    }
    if (remover.haveMean) {
        remover.steps += std::fabs(mean - remover.lastMean);
        remover.spreads += std::sqrt(variance);
        ++remover.windows;
    }
    remover.lastMean = mean;
    remover.haveMean = true;
    if (remover.windows < spanWindows) return false;
    bool heard = remover.spreads > quiet * spanWindows;
    bool hum = heard && remover.steps > humShows * remover.spreads;
    remover.spansHeard += heard;
    remover.windows = 0;
    remover.steps = remover.spreads = 0;
    return hum;
}

// Sums the samples and their squares sixteen at a time, in four pairs of registers: one
// running sum would wait for each addition in turn, and the watch goes over every sample
// of a search, ten minutes of noise included.
void addWindow(HumRemover& remover, const float* samples, size_t count) {
    size_t k = 0;
    float sum = 0, squares = 0;
#if defined(__SSE2__)
    constexpr size_t registers = 4;
    __m128 sums[registers], squared[registers];
    for (size_t r = 0; r < registers; ++r) sums[r] = squared[r] = _mm_setzero_ps();
    for (; k + 4 * registers <= count; k += 4 * registers) {
        for (size_t r = 0; r < registers; ++r) {
            __m128 v = _mm_loadu_ps(samples + k + 4 * r);
            sums[r] = _mm_add_ps(sums[r], v);
            squared[r] = _mm_add_ps(squared[r], _mm_mul_ps(v, v));
        }
    }
    __m128 allSums = _mm_add_ps(_mm_add_ps(sums[0], sums[1]), _mm_add_ps(sums[2], sums[3]));
    __m128 allSquared = _mm_add_ps(_mm_add_ps(squared[0], squared[1]), _mm_add_ps(squared[2], squared[3]));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, allSums);
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    _mm_store_ps(lanes, allSquared);
    squares = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#endif
    for (; k < count; ++k) {
        sum += samples[k];
        squares += samples[k] * samples[k];
    }
    remover.sum += sum;
    remover.squares += squares;
}

}  // namespace

HumRemover makeHumRemover(double sampleRate) {
    HumRemover remover;
    remover.windowLength = static_cast<size_t>(std::max(1.0, std::round(windowSeconds * sampleRate)));
    setHighPass(remover, sampleRate);
    return remover;
}

bool watchForHum(HumRemover& remover, const float* samples, size_t count) {
    size_t i = 0;
    while (i < count && !remover.on && remover.spansHeard < spansWatched) {
        size_t part = std::min(count - i, remover.windowLength - remover.inWindow);
        addWindow(remover, samples + i, part);
        remover.inWindow += part;
        i += part;
        if (remover.inWindow == remover.windowLength && endWindow(remover)) {
            remover.on = true;
            // The filter starts from the level of the window just seen, not from 0: a
            // step from 0 would ring through the next crossings.
            remover.x1 = remover.x2 = remover.lastMean;
        }
    }
    return remover.on;
}

void watchAgain(HumRemover& remover) {
    remover.inWindow = 0;
    remover.sum = remover.squares = 0;
    remover.haveMean = false;
    remover.windows = 0;
    remover.steps = remover.spreads = 0;
    remover.spansHeard = 0;
}

const float* removeHum(HumRemover& remover, const float* samples, size_t count, std::vector<float>& out) {
    if (!remover.on) return samples;
    out.resize(count);
    double x1 = remover.x1, x2 = remover.x2, y1 = remover.y1, y2 = remover.y2;
    for (size_t i = 0; i < count; ++i) {
        // a sample that is no number, or too large to add, would stay in the filter for
        // good: it counts as the one before it
        double x = std::fabs(samples[i]) < 1e30f ? samples[i] : x1;
        double y = remover.b0 * x + remover.b1 * x1 + remover.b2 * x2 - remover.a1 * y1 - remover.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        out[i] = static_cast<float>(y);
    }
    remover.x1 = x1;
    remover.x2 = x2;
    remover.y1 = y1;
    remover.y2 = y2;
    return out.data();
}
