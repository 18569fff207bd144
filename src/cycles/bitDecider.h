// The 0/1 decision on cycle lengths: learned from a header tone, whose 0x55 bytes send
// short and long cycles by turns, then followed through the load.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The bit cycles of a load as learned from its header tone, in samples.
struct CycleMeans {
    double zero = 0;
    double one = 0;
    // How far a cycle's move of its own mean moves the other, in that mean's length: a
    // change of speed changes both lengths by one factor. 0: each mean moves alone.
    double oneWithZero = 0;
    double zeroWithOne = 0;
    double decision() const { return (zero + one) / 2; }
};

// Cycles of header tone needed to learn the decision: four bytes of it.
constexpr size_t toneWindow = 32;

// The means of the two cycle lengths when `lengths` (oldest first) alternate short and long
// cleanly enough to be header tone, with the last one's bit value in `lastIsOne`.
std::optional<CycleMeans> learnFromTone(const double* lengths, bool& lastIsOne);
// The means of the two sets of alternate cycles of `lengths`, the shorter first, whatever
// their contrast.
CycleMeans alternateMeans(const double* lengths);
inline bool isOne(const CycleMeans& means, double length) { return length > means.decision(); }

// How close the cycles of a record came to the decision. A cycle's margin is how far it lay
// from the decision, as a share of the distance from the decision to the mean of the bit
// value it was read as: 100 % at that mean, 0 % on the decision. A cycle as far beyond its
// mean also has 0 %: two cycles taken for one, or one split in two, are as doubtful as a
// cycle on the decision. Kept as a fraction, without a division per cycle.
struct Closest {
    double closeness = 1;  // the span less the distance from the mean, in samples
    double span = 0;       // from the decision to either mean; 0 before the first cycle
    double time = 0;       // where the cycle starts, in samples
};
inline bool isCloser(const Closest& cycle, const Closest& than) {
    return cycle.closeness * than.span < than.closeness * cycle.span;
}
inline Closest closenessOf(const CycleMeans& means, double length, double time) {
    double span = (means.one - means.zero) / 2;
    return {span - std::fabs(length - (isOne(means, length) ? means.one : means.zero)), span, time};
}
inline double percentOf(const Closest& cycle) { return 100 * std::max(0.0, cycle.closeness) / cycle.span; }

// The weight of a cycle's move for each mean: `weight` for its bit value's, 0 for the other's.
struct MeanWeights {
    double one;
    double zero;
};
// Taken from the compare's mask in the register the means are in: a 0 or 1 made a number
// would go through an integer register and a conversion, the slowest way from one cycle's
// means to the next's.
inline MeanWeights weightsOf(const CycleMeans& means, double length, double weight) {
#if defined(__SSE2__)
    __m128d one = _mm_cmpgt_sd(_mm_set_sd(length), _mm_set_sd(means.decision())), weights = _mm_set_sd(weight);
    return {_mm_cvtsd_f64(_mm_and_pd(one, weights)), _mm_cvtsd_f64(_mm_andnot_pd(one, weights))};
#else
    bool one = isOne(means, length);
    return {one ? weight : 0.0, one ? 0.0 : weight};
#endif
}

// Moves the mean of the cycle's bit value a little toward it, so that the decision follows
// a slow change of speed through the load. A cycle beyond the far side of its mean moves it
// no more than one as far on the near side. The other mean moves with it as the means ask
// (see CycleMeans).
inline void follow(CycleMeans& means, double length) {
    constexpr double weight = 1.0 / 32;
    double span = means.decision() - means.zero;
    // Both means take their move, times the weight for the cycle's bit value and 0 for the
    // other: a choice of which mean to move would be compiled to a branch, and bits of data
    // are as good as random to a branch predictor. The weight is a power of two, so that
    // weighing the choice first gives the very same values, with one multiply less for the
    // next cycle's decision to wait for.
    MeanWeights weights = weightsOf(means, length, weight);
    // A cycle between the two far sides moves its mean toward itself. Beyond one is rare, and
    // a test taken rarely costs less than the choices it spares on the way to the next
    // cycle's decision.
    double towardOne = length, towardZero = length;
    double farOne = means.one + span, farZero = means.zero - span;
    if (farOne < length || length < farZero) {
        towardOne = std::min(length, farOne);
        towardZero = std::max(length, farZero);
    }
    double moveOne = (towardOne - means.one) * weights.one, moveZero = (towardZero - means.zero) * weights.zero;
    means.one += moveOne;
    means.zero += moveZero;
    // the same for every cycle of a load: a branch that costs the loads of a clean tone nothing
    if (means.oneWithZero > 0) {
        means.one += moveZero * means.oneWithZero;
        means.zero += moveOne * means.zeroWithOne;
    }
}

// follow() with the other mean moved by `share` of the move the means ask for.
inline void followLoosely(CycleMeans& means, double length, double share) {
    CycleMeans loose{means.zero, means.one, share * means.oneWithZero, share * means.zeroWithOne};
    follow(loose, length);
    means.zero = loose.zero;
    means.one = loose.one;
}

// Whether a cycle is far longer than two bits together: the signal was lost.
inline bool isLost(const CycleMeans& means, double length) { return length > 2 * means.one + means.zero; }
