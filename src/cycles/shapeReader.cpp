#include "cycles/shapeReader.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Each bit is chosen with the best three that could follow it: a smeared cycle agrees
// with the wrong bit almost as well as with the right one, but then the cycles after it
// lie off. Fewer let a 4 KiB image's MP3 at 128 kbps slip more often.
constexpr int bitsAhead = 3;

// How well the samples agree with one square cycle of `length` from `at`, its first half
// below the mid level: each sample weighs its value by how much of it lies in the second
// half less how much in the first. The halves weigh the same, so that a DC offset adds
// nothing.
double agreement(const float* samples, size_t count, double at, double length) {
    double half = at + length / 2, end = at + length;
    long begin = std::max(0L, static_cast<long>(std::floor(at + 0.5)));
    long last = std::min(static_cast<long>(count) - 1, static_cast<long>(std::floor(end + 0.5)));
    double sum = 0;
    for (long i = begin; i <= last; ++i) {
        double low = static_cast<double>(i) - 0.5, high = low + 1;
        double inFirst = std::max(0.0, std::min(high, half) - std::max(low, at));
        double inSecond = std::max(0.0, std::min(high, end) - std::max(low, half));
        sum += static_cast<double>(samples[i]) * (inSecond - inFirst);
    }
    return sum;
}

// The cycle lengths learned before the record are a little off, and a record's thousands
// of cycles would drift off them by samples: where the signal passes its mid level in the
// bounding direction near a cycle's end, the next cycle starts a share of the way toward
// that pass. A whole step would follow the codec's smeared crossings, which are what
// this reading avoids.
constexpr double towardPass = 0.3;
constexpr double passNear = 0.25;  // of the zero cycle, on either side
// Where the best bits agree with the samples less than this share of the level, over as
// many samples as they span, there is no signal: a cut or a silence would read as bits
// whose checksum is right once in 256. A smeared stretch of an MP3 at 128 kbps keeps more
// than a third.
constexpr double leastAgreement = 0.2;

struct Shapes {
    const float* samples;
    size_t count;
    double sign;  // -1 when the first half lies above the mid level
    CycleMeans means;
    float mid;
};

double agreementOf(const Shapes& shapes, double at, bool one) {
    return shapes.sign * agreement(shapes.samples, shapes.count, at, one ? shapes.means.one : shapes.means.zero);
}

// The best agreement of `bits` cycles from `at`.
double bestAhead(const Shapes& shapes, double at, int bits) {
    if (bits == 0) return 0;
    double best = -HUGE_VAL;
    for (bool one : {false, true}) {
        double length = one ? shapes.means.one : shapes.means.zero;
        best = std::max(best, agreementOf(shapes, at, one) + bestAhead(shapes, at + length, bits - 1));
    }
    return best;
}

// The pass of the mid level in the bounding direction nearest `at`, if one lies within
// `near` of it.
std::optional<double> passNearest(const Shapes& shapes, double at, double near) {
    std::optional<double> nearest;
    long begin = std::max(1L, static_cast<long>(std::floor(at - near)));
    long end = std::min(static_cast<long>(shapes.count) - 1, static_cast<long>(std::ceil(at + near)));
    for (long k = begin; k <= end; ++k) {
        // Above the mid level on the cycle's second half, and below it on the next one's first.
        double before = shapes.sign * (shapes.samples[k - 1] - shapes.mid);
        double after = shapes.sign * (shapes.samples[k] - shapes.mid);
        if (before < 0 || after >= 0) continue;
        double time = static_cast<double>(k - 1) + before / (before - after);
        if (std::fabs(time - at) <= near && (!nearest || std::fabs(time - at) < std::fabs(*nearest - at))) nearest = time;
    }
    return nearest;
}

}  // namespace

void readByShape(const float* samples, size_t count, double first, double start, const CycleMeans& means, bool rising,
                 float level, size_t cycles, std::vector<Crossing>& out) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += samples[i];
    Shapes shapes{samples, count, rising ? -1.0 : 1.0, means, static_cast<float>(sum / static_cast<double>(count))};
    double at = start - first;
    for (size_t cycle = 0; cycle < cycles && at >= 0 && at + means.one < static_cast<double>(count); ++cycle) {
        double zero = agreementOf(shapes, at, false) + bestAhead(shapes, at + means.zero, bitsAhead);
        double one = agreementOf(shapes, at, true) + bestAhead(shapes, at + means.one, bitsAhead);
        if (std::max(zero, one) < leastAgreement * level * (1 + bitsAhead) * means.decision()) break;
        at += one > zero ? means.one : means.zero;
        if (std::optional<double> pass = passNearest(shapes, at, passNear * means.zero)) at += (*pass - at) * towardPass;
        Crossing& crossing = out.emplace_back();
        crossing = {first + at, rising, 0, 0};
    }
}
