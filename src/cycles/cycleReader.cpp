#include "cycles/cycleReader.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The mid level follows over a few milliseconds: longer than the longest bit cycle at
// any rate, short enough for a high-pass filter's droop and a slow drift.
constexpr double followSeconds = 0.01;
// Mid level and level are followed once per run of this many samples, from the run's
// mean and mean distance: the samples themselves then only meet a compare each.
constexpr size_t run = 16;
// Runs whose crossings are found together, from one bit per sample in three masks.
constexpr size_t runsPerGroup = 4;
constexpr size_t group = run * runsPerGroup;
static_assert(group <= 64, "a group's samples are the bits of one 64-bit mask");
// Below this level (of full scale 1) the signal counts as silence.
constexpr double silence = 1e-4;

// Sums over a run in four independent lanes, which the compiler can keep in one vector
// register: a single running sum would wait for each addition in turn.
template <typename Length, typename Term>
float sumOf(const float* samples, Length count, Term term) {
    float lanes[4] = {0, 0, 0, 0};
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        for (size_t lane = 0; lane < 4; ++lane) lanes[lane] += term(samples[i + lane]);
    }
    for (; i < count; ++i) lanes[0] += term(samples[i]);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// One bit per sample of a group: past the band above the mid level, past it below, and
// at or above the mid level itself.
struct Masks {
    uint64_t above = 0;
    uint64_t below = 0;
    uint64_t atOrAbove = 0;
};

// Marks the `count` distances from the mid level of a run that begins at bit `at`.
void markRun(const float* distance, size_t count, float band, size_t at, Masks& masks) {
    uint64_t above = 0, below = 0, atOrAbove = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128 high = _mm_set1_ps(band), low = _mm_set1_ps(-band), zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        __m128 d = _mm_loadu_ps(distance + i);
        above |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpgt_ps(d, high))) << i;
        below |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmplt_ps(d, low))) << i;
        atOrAbove |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpge_ps(d, zero))) << i;
    }
#endif
    for (; i < count; ++i) {
        above |= static_cast<uint64_t>(distance[i] > band) << i;
        below |= static_cast<uint64_t>(distance[i] < -band) << i;
        atOrAbove |= static_cast<uint64_t>(distance[i] >= 0) << i;
    }
    masks.above |= above << at;
    masks.below |= below << at;
    masks.atOrAbove |= atOrAbove << at;
}

// The bits after `bit`; none after the last. Shifted twice, so that neither shift is by 64,
// which has no defined result, and no branch is needed for the last bit.
uint64_t after(unsigned bit) { return ~uint64_t{0} << bit << 1; }

// Fills the next crossing in place: one made aside and copied in would be stored in two
// parts and loaded whole, which waits for both stores to finish.
void add(Crossing*& out, double time, bool rising, float peak, float band) {
    Crossing& crossing = *out++;
    crossing.time = time;
    crossing.rising = rising;
    crossing.peak = peak;
    crossing.band = band;
}

// The largest of the sizes of distance[begin] to distance[end - 1] (and `peak`), four at a time:
// a half cycle's few samples one by one would wait on each other. The first two registers
// are taken whatever the half's length, so that the loop after them only runs for halves
// longer than that: the number of rounds of a loop that ends with the half would be hard
// to foresee. The distances must go on for two registers' width past `begin`, and one past
// `end`. The lanes are left apart until the largest of two halves is wanted: both are then
// found in one pass.
constexpr size_t peakLanes = 4;
constexpr size_t peakAtOnce = 2 * peakLanes;
constexpr size_t groupMost = 64;  // no half within a group is longer

#if defined(__SSE2__)
using PeakLanes = __m128;
inline PeakLanes lanesOf(float peak) { return _mm_set1_ps(peak); }
inline PeakLanes largerLanes(PeakLanes a, PeakLanes b) { return _mm_max_ps(a, b); }

// A lane of a half lies inside while its place from `begin` is less than the half's length:
// the masks of its registers are read from here, `length` entries before the zeros.
constexpr std::array<int32_t, groupMost + peakAtOnce> insideMasks = [] {
    std::array<int32_t, groupMost + peakAtOnce> masks{};
    for (size_t i = 0; i < groupMost; ++i) masks[i] = -1;
    return masks;
}();

// Inlined where it is called: a call would cost as much as the work, at every crossing.
[[gnu::always_inline]] inline PeakLanes peakLanesOf(const float* distance, size_t begin, size_t end) {
    const __m128 size = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const int32_t* inside = insideMasks.data() + groupMost - (end - begin) - begin;
    auto sizes = [&](size_t k) {
        __m128 mask = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inside + k)));
        return _mm_and_ps(_mm_and_ps(_mm_loadu_ps(distance + k), size), mask);
    };
    __m128 best = _mm_max_ps(sizes(begin), sizes(begin + peakLanes));
    for (size_t k = begin + peakAtOnce; k < end; k += peakLanes) best = _mm_max_ps(best, sizes(k));
    return best;
}

[[gnu::always_inline]] inline float largestOf(PeakLanes lanes) {
    lanes = _mm_max_ps(lanes, _mm_movehl_ps(lanes, lanes));
    return _mm_cvtss_f32(_mm_max_ss(lanes, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 1, 1, 1))));
}

// The largest lanes of two at once: a's in the first lane, b's in the second.
[[gnu::always_inline]] inline void largestOfTwo(PeakLanes a, PeakLanes b, float& ofA, float& ofB) {
    __m128 pairs = _mm_max_ps(_mm_unpacklo_ps(a, b), _mm_unpackhi_ps(a, b));  // a0 b0 a1 b1 against a2 b2 a3 b3
    pairs = _mm_max_ps(pairs, _mm_movehl_ps(pairs, pairs));
    ofA = _mm_cvtss_f32(pairs);
    ofB = _mm_cvtss_f32(_mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1)));
}
#else
using PeakLanes = float;
inline PeakLanes lanesOf(float peak) { return peak; }
inline PeakLanes largerLanes(PeakLanes a, PeakLanes b) { return std::max(a, b); }
inline PeakLanes peakLanesOf(const float* distance, size_t begin, size_t end) {
    float peak = 0;
    for (size_t k = begin; k < end; ++k) peak = std::max(peak, std::fabs(distance[k]));
    return peak;
}
inline float largestOf(PeakLanes peak) { return peak; }
inline void largestOfTwo(PeakLanes a, PeakLanes b, float& ofA, float& ofB) {
    ofA = a;
    ofB = b;
}
#endif

[[gnu::always_inline]] inline float peakOf(const float* distance, size_t begin, size_t end, float peak) {
    return largestOf(largerLanes(lanesOf(peak), peakLanesOf(distance, begin, end)));
}

int lowestBit(uint64_t bits) { return __builtin_ctzll(bits); }
int highestBit(uint64_t bits) { return 63 - __builtin_clzll(bits); }

}  // namespace

CycleReader makeCycleReader(double sampleRate, Detector detector) {
    CycleReader reader;
    reader.detector = detector;
    reader.samplesFollowed = followSeconds * sampleRate;
    reader.follow = 1 - std::exp(-static_cast<double>(run) / reader.samplesFollowed);
    return reader;
}

namespace {

// Samples are made clean and smoothed this many at a time, each step over all of them at
// once so that the compiler can take a whole register of samples at a time.
constexpr size_t chunk = 16 * group;

// Copies `count` samples behind the last ones kept; samples that are no numbers, or too
// large to add, count as the mid level.
void takeSamples(CycleReader& reader, const float* samples, size_t count, float* window) {
    std::copy(reader.history.begin(), reader.history.end(), window);
    size_t i = 0;
#if defined(__SSE2__)
    // Two registers at a time: the compiler takes one, and its loop costs as much as the work.
    const __m128 size = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), largest = _mm_set1_ps(1e30f);
    auto clean = [&](size_t at) {
        __m128 sample = _mm_loadu_ps(samples + at);
        _mm_storeu_ps(window + keptSamples + at, _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(sample, size), largest), sample));
    };
    for (; i + 8 <= count; i += 8) {
        clean(i);
        clean(i + 4);
    }
#endif
    for (; i < count; ++i) {
        float sample = samples[i];
        window[keptSamples + i] = std::fabs(sample) < 1e30f ? sample : 0.0f;
    }
    std::copy_n(window + count, keptSamples, reader.history.begin());
}

// The moving average of `width` samples, whose sum stands for it: the scale does not matter
// to a crossing, and its delay is the same for every crossing. Each sum is taken newest
// sample first. The widths the loads are read with most are summed in one pass.
template <int width>
void smoothAtOnce(const float* newest, size_t count, float* smoothed) {
    for (size_t i = 0; i < count; ++i) {
        // the older samples lie before `newest`: a signed step back, never an unsigned one
        const float* at = newest + i;
        float sum = at[0] + at[-1];
        for (int k = 2; k < width; ++k) sum += at[-k];
        smoothed[i] = sum;
    }
}

void smooth(const float* newest, size_t count, int width, float* smoothed) {
    if (width == 2) return smoothAtOnce<2>(newest, count, smoothed);
    if (width == 3) return smoothAtOnce<3>(newest, count, smoothed);
    const float* before = newest - 1;
    for (size_t i = 0; i < count; ++i) smoothed[i] = newest[i] + before[i];
    for (int k = 2; k < width; ++k) {
        const float* older = newest - k;
        for (size_t i = 0; i < count; ++i) smoothed[i] += older[i];
    }
}

// The mid level and the level while a chunk is read: kept in the reader, they would go
// through memory at every run.
struct Follow {
    double mid;
    double level;
    bool started;
};

// Follows the mid level and the level through one run, and leaves its samples' distances
// from the mid level in `distance`; returns the hysteresis band for them.
template <typename Length>
float followRun(const CycleReader& reader, Follow& state, const float* samples, Length part, float* distance) {
    float share = 1.0f / static_cast<float>(part);  // a multiply is quicker than a division
    double mean = sumOf(samples, part, [](float sample) { return sample; }) * share;
    if (!state.started) {
        state.mid = mean;
        state.started = true;
    }
    // A block's last run may be short: it weighs as many samples as it has.
    double weight = part == run ? reader.follow : 1 - std::exp(-static_cast<double>(part) / reader.samplesFollowed);
    state.mid += (mean - state.mid) * weight;
    float mid = static_cast<float>(state.mid);
    for (size_t i = 0; i < part; ++i) distance[i] = samples[i] - mid;
    float spread = sumOf(distance, part, [](float d) { return std::fabs(d); });
    state.level += (spread * share - state.level) * weight;
    return static_cast<float>(reader.detector.band * state.level + silence);
}

// Where the samples come from when the moving average is taken run by run, as the
// mid level follows them: that work waits on nothing, and fills the time the mid level's
// chain waits on itself. `newest` is the chunk's clean samples, `to` where their sums go.
struct RunSmoothing {
    const float* newest = nullptr;
    float* to = nullptr;
    int width = 1;
};

#if defined(__SSE2__)
constexpr bool smoothByRun = true;
#else
constexpr bool smoothByRun = false;  // the plain loops smooth a whole chunk at once
#endif

#if defined(__SSE2__)
// The sum of four registers of terms as sumOf adds them: lane by lane, then the lanes in pairs.
float addLanes(__m128 a, __m128 b, __m128 c, __m128 d) {
    __m128 lanes = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_setzero_ps(), a), b), c), d);
    __m128 pairs = _mm_add_ps(lanes, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

// The bits of four registers of compare results, the first register's lowest: packed to
// a byte per sample, whose top bits one instruction gathers.
uint64_t bitsOf(__m128 m0, __m128 m1, __m128 m2, __m128 m3) {
    __m128i low = _mm_packs_epi32(_mm_castps_si128(m0), _mm_castps_si128(m1));
    __m128i high = _mm_packs_epi32(_mm_castps_si128(m2), _mm_castps_si128(m3));
    return static_cast<uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// The run of samples at `r * run`, in four registers: when `width` is above 1, smoothed
// from `smoothing.newest` and stored, each sum newest sample first as smooth() takes it.
// The widths the loads are read with most are known here; 0 stands for any other.
template <int width>
[[gnu::always_inline]] inline void loadRun(const RunSmoothing& smoothing, const float* samples, size_t r, __m128 (&v)[4]) {
    if (width == 1) {
        for (size_t k = 0; k < 4; ++k) v[k] = _mm_loadu_ps(samples + r * run + 4 * k);
        return;
    }
    const float* at = smoothing.newest + r * run;
    for (size_t k = 0; k < 4; ++k) {
        const float* from = at + 4 * k;
        __m128 sum = _mm_add_ps(_mm_loadu_ps(from), _mm_loadu_ps(from - 1));
        int last = width == 0 ? smoothing.width : width;
        for (int older = 2; older < last; ++older) sum = _mm_add_ps(sum, _mm_loadu_ps(from - older));
        v[k] = sum;
        _mm_storeu_ps(smoothing.to + r * run + 4 * k, sum);
    }
}

// The mid level through a chunk's `runs` full runs, into `mids`, from the runs' means: a
// chain of a few instructions a run, beside which the means and the smoothing are worked
// out, as they do not feed it.
template <int width>
void followMids(const CycleReader& reader, Follow& state, const RunSmoothing& smoothing, const float* samples, size_t runs,
                float* mids) {
    constexpr float share = 1.0f / run;
    for (size_t r = 0; r < runs; ++r) {
        __m128 v[4];
        loadRun<width>(smoothing, samples, r, v);
        double mean = addLanes(v[0], v[1], v[2], v[3]) * share;
        if (!state.started) {
            state.mid = mean;
            state.started = true;
        }
        state.mid += (mean - state.mid) * reader.follow;
        mids[r] = static_cast<float>(state.mid);
    }
}

// followRun and markRun of a chunk's `runs` full runs, to the same values, in two steps
// over all the runs: the mid level and the level are each a chain of a few instructions a
// run, which would otherwise wait behind the distances of each run in turn. Each chain goes
// with work that does not feed it: the means with the mid level, the marks with the level.
// A run's samples fill four registers, whose lanes sumOf's are.
void followFullRuns(const CycleReader& reader, Follow& state, const RunSmoothing& smoothing, const float* samples,
                    size_t runs, float* distance, float* bands, Masks* masks) {
    static_assert(run == 16, "a run fills four registers");
    constexpr float share = 1.0f / run;
    float mids[chunk / run];
    int width = smoothing.to == nullptr ? 1 : smoothing.width;
    if (width == 1) followMids<1>(reader, state, smoothing, samples, runs, mids);
    if (width == 2) followMids<2>(reader, state, smoothing, samples, runs, mids);
    if (width == 3) followMids<3>(reader, state, smoothing, samples, runs, mids);
    if (width > 3) followMids<0>(reader, state, smoothing, samples, runs, mids);
    const __m128 size = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), zero = _mm_setzero_ps();
    // A group's marks are gathered in registers, and stored once. A sample lies past the
    // band on the side of the mid level it is on: one compare of its size for both bands.
    for (size_t at = 0; at < runs; at += runsPerGroup) {
        uint64_t past = 0, atOrAbove = 0;
        for (size_t r = at; r < std::min(runs, at + runsPerGroup); ++r) {
            const float* from = samples + r * run;
            float* to = distance + r * run;
            __m128 mid = _mm_set1_ps(mids[r]), d[4], sizes[4];
            for (size_t k = 0; k < 4; ++k) {
                d[k] = _mm_sub_ps(_mm_loadu_ps(from + 4 * k), mid);
                _mm_storeu_ps(to + 4 * k, d[k]);
                sizes[k] = _mm_and_ps(d[k], size);
            }
            float spread = addLanes(sizes[0], sizes[1], sizes[2], sizes[3]);
            state.level += (spread * share - state.level) * reader.follow;
            bands[r] = static_cast<float>(reader.detector.band * state.level + silence);
            __m128 band = _mm_set1_ps(bands[r]);
            size_t bit = (r - at) * run;
            past |= bitsOf(_mm_cmpgt_ps(sizes[0], band), _mm_cmpgt_ps(sizes[1], band), _mm_cmpgt_ps(sizes[2], band),
                           _mm_cmpgt_ps(sizes[3], band))
                    << bit;
            atOrAbove |= bitsOf(_mm_cmpge_ps(d[0], zero), _mm_cmpge_ps(d[1], zero), _mm_cmpge_ps(d[2], zero), _mm_cmpge_ps(d[3], zero))
                         << bit;
        }
        masks[at / runsPerGroup] = {past & atOrAbove, past & ~atOrAbove, atOrAbove};
    }
}
#endif

// Follows them through a chunk: the band of each run in `bands`, and the marks of each
// group in `masks`. A full run's length is a constant, so that its sums need no loop.
void followRuns(CycleReader& reader, const RunSmoothing& smoothing, const float* samples, size_t size, float* distance,
                float* bands, Masks* masks) {
    Follow state{reader.mid, reader.level, reader.started};
    size_t full = size / run * run;
#if defined(__SSE2__)
    followFullRuns(reader, state, smoothing, samples, full / run, distance, bands, masks);
#else
    for (size_t at = 0; at < full; at += run) {
        bands[at / run] = followRun(reader, state, samples + at, std::integral_constant<size_t, run>{}, distance + at);
        markRun(distance + at, run, bands[at / run], at % group, masks[at / group]);
    }
#endif
    if (full < size) {
        if (smoothing.to != nullptr) smooth(smoothing.newest + full, size - full, smoothing.width, smoothing.to + full);
        bands[full / run] = followRun(reader, state, samples + full, size - full, distance + full);
        markRun(distance + full, size - full, bands[full / run], full % group, masks[full / group]);
    }
    reader.mid = state.mid;
    reader.level = state.level;
    reader.started = state.started;
}

void readGroup(CycleReader& reader, const float* distance, const Masks& masks, float band, size_t size, uint64_t first,
               Crossing*& out);

}  // namespace

// The mid level and the level are followed through a whole chunk before its crossings are
// found: with no branch between them, the runs' sums can be worked out side by side rather
// than each waiting behind the crossings of the group before.
void readCrossings(CycleReader& reader, const float* samples, size_t count, std::vector<Crossing>& out) {
    float window[keptSamples + chunk];
    float smoothed[chunk];
    // distance[0] is the last sample of the chunk before; distance[1 + i] sample i's; and
    // room for peakOf to read past the last.
    float distance[1 + chunk + peakAtOnce - 1];
    float bands[chunk / run];  // the hysteresis band of each run
    Masks masks[chunk / group];
    for (size_t start = 0; start < count; start += chunk) {
        size_t size = std::min(chunk, count - start);
        takeSamples(reader, samples + start, size, window);
        const float* clean = window + keptSamples;
        RunSmoothing smoothing;
        if (reader.filter.count > 0) {
            applyToneFilter(reader.filter, clean, size, smoothed);
        } else if (smoothByRun && reader.detector.width > 1) {
            smoothing = {clean, smoothed, reader.detector.width};
        } else if (reader.detector.width > 1) {
            smooth(clean, size, reader.detector.width, smoothed);
        }
        if (reader.filter.count > 0 || reader.detector.width > 1) clean = smoothed;
        distance[0] = reader.previous;
        std::fill(std::begin(masks), std::end(masks), Masks{});
        followRuns(reader, smoothing, clean, size, distance + 1, bands, masks);
        std::fill_n(distance + 1 + size, peakAtOnce - 1, 0.0f);
        // Room for a crossing at every sample, left unset, and cut to those found.
        size_t had = out.size();
        out.resize(had + size);
        Crossing* next = out.data() + had;
        for (size_t at = 0; at < size; at += group) {
            size_t part = std::min(group, size - at);
            readGroup(reader, distance + at, masks[at / group], bands[(at + part - 1) / run], part, reader.count + start + at, next);
        }
        out.resize(static_cast<size_t>(next - out.data()));
    }
    reader.count += count;
}

namespace {

// The samples of a group of `size`, and those at which the signal has passed the mid level
// downward and upward since the sample before.
struct Passes {
    uint64_t all;
    uint64_t downs;
    uint64_t ups;
};

Passes passesOf(const float* distance, const Masks& masks, size_t size) {
    uint64_t all = size == 64 ? ~uint64_t{0} : (uint64_t{1} << size) - 1;
    uint64_t before = masks.atOrAbove << 1 | (distance[0] >= 0);  // of each sample's predecessor
    return {all, before & ~masks.atOrAbove & all, ~before & masks.atOrAbove & all};
}

// Where the signal passed the mid level at the last of `passes`, between the two samples
// around it, counted from `base`.
double timeOfPass(const float* distance, double base, uint64_t passes) {
    int k = highestBit(passes);
    float d = distance[1 + k], previous = distance[k];
    return (base + k) - d / (d - previous);
}

// Where a group's half cycles stand at its end: the peak of the current one so far and of
// the one before, where each began, and how many crossings the group confirmed.
struct HalfPeaks {
    float peak;
    float halfPeak;
    size_t half;
    size_t halfBefore;
    size_t confirmations;
};

// Keeps the peaks of the group's last two half cycles in the reader, which holds them as
// they were when the group began. Without the crossings' peaks they are taken now, from
// those two halves alone, as taking every one would have left them: the one that ended at
// the last confirmation began at the one before, or before the halves.
void keepPeaks(CycleReader& reader, const float* distance, const HalfPeaks& halves, size_t size) {
    if (reader.peaks) {
        reader.peak = peakOf(distance + 1, halves.half, size, halves.peak);
        reader.halfPeak = halves.halfPeak;
        return;
    }
    float carried = reader.peak;
    if (halves.confirmations > 0) {
        reader.halfPeak = peakOf(distance + 1, halves.halfBefore, halves.half, halves.confirmations == 1 ? carried : 0.0f);
    }
    reader.peak = peakOf(distance + 1, halves.half, size, halves.confirmations == 0 ? carried : 0.0f);
}

// The samples of a group at which the signal, high or not before it, passes the band on
// the other side: each is high when the last band it passed was the upper one, which is a
// carry through an addition, worked out for every sample at once. A sample past the upper
// band starts a carry, one past neither band passes it on, one past the lower band ends
// it. Found one after another, each would wait for the one before.
uint64_t changesOf(const Masks& masks, bool high, uint64_t all) {
    uint64_t starts = masks.above, goesOn = starts | ~(masks.above | masks.below);
    uint64_t carries = (goesOn + starts + static_cast<uint64_t>(high)) ^ goesOn ^ starts;  // into each sample
    uint64_t highs = starts | (goesOn & carries);
    uint64_t before = highs << 1 | static_cast<uint64_t>(high);
    return (highs ^ before) & all;
}

// What a group's crossings are read with: where its samples' distances lie, the time of its
// first sample (as timeOfPass counts), and the band they carry.
struct GroupReading {
    const float* distance;
    double base;
    float band;
};

// Hands out a crossing if it is wanted, at the last of its passes or, with none in the group
// since the one before, at `last`; returns the time of its kind's last pass. Only the
// crossings handed out need their time: the division is worth saving.
inline double hand(const GroupReading& reading, Crossing*& out, bool wanted, uint64_t passes, double last,
                   bool rising, float weaker) {
    if (!wanted) return last;
    if (passes != 0) last = timeOfPass(reading.distance, reading.base, passes);
    add(out, last, rising, weaker, reading.band);
    return last;
}

// The crossings of each kind a group confirms: the first kind is the one the reader waits
// for as the group begins.
struct Kinds {
    uint64_t firstPasses, secondPasses;
    bool firstWanted, secondWanted;
    double firstLast, secondLast;
};

template <bool firstRising>
Kinds kindsOf(const CycleReader& reader, const Passes& marked) {
    if (firstRising) return {marked.ups, marked.downs, reader.wanted[1], reader.wanted[0], reader.lastUp, reader.lastDown};
    return {marked.downs, marked.ups, reader.wanted[0], reader.wanted[1], reader.lastDown, reader.lastUp};
}

// Leaves the reader as the group ends: its halves' peaks, the time of a pass after the last
// confirmation (of those in `rest`), which counts for the next one, and the kind it waits for.
template <bool firstRising>
void endGroup(CycleReader& reader, const GroupReading& reading, Kinds kinds, const HalfPeaks& halves, uint64_t rest,
              size_t size) {
    keepPeaks(reader, reading.distance, halves, size);
    bool odd = halves.confirmations % 2 == 1;
    uint64_t passes = (odd ? kinds.secondPasses : kinds.firstPasses) & rest;
    if (passes != 0 && (odd ? kinds.secondWanted : kinds.firstWanted)) {
        (odd ? kinds.secondLast : kinds.firstLast) = timeOfPass(reading.distance, reading.base, passes);
    }
    reader.high = firstRising == odd;
    reader.lastUp = firstRising ? kinds.firstLast : kinds.secondLast;
    reader.lastDown = firstRising ? kinds.secondLast : kinds.firstLast;
    reader.previous = reading.distance[size];
}

// A group's crossings come from its masks: a crossing down is confirmed at the first sample
// below the band after the signal was high, and lies where the signal last passed the mid
// level downward before it; the same upward. The confirmations alternate: they are taken
// in pairs, the first of each of the kind the reader waits for as the group begins (rising
// or not), and the peaks of a pair's two halves are found together.
// distance[0] is the last sample before the group, distance[1 + i] sample i's, as readCrossings
// leaves them; `band` is the band of the group's last run.
template <bool peaks, bool firstRising>
void readGroupAs(CycleReader& reader, const float* distance, const Masks& masks, float band, size_t size, uint64_t first,
                 Crossing*& out) {
    const Passes marked = passesOf(distance, masks, size);
    // A moving average is late by half its width less one sample: its crossings are
    // moved back by as much, so that every detector's times agree.
    const GroupReading reading{distance, static_cast<double>(first) - (reader.detector.width - 1) / 2.0, band};
    // Kept in locals through the loop: the crossings stored could otherwise change them, for
    // all the compiler knows, and they would go through memory at every crossing.
    Kinds kinds = kindsOf<firstRising>(reader, marked);
    float carried = reader.peak, halfPeak = reader.halfPeak;
    size_t half = 0, halfBefore = 0;  // the first samples of the current half cycle and the one before, in this group
    size_t confirmations = 0;
    uint64_t rest = marked.all;  // the samples after the last crossing confirmed
    for (uint64_t changes = changesOf(masks, !firstRising, marked.all); changes != 0;) {
        unsigned at = static_cast<unsigned>(lowestBit(changes));
        changes &= changes - 1;
        uint64_t passes = kinds.firstPasses & (rest ^ after(at));
        rest = after(at);
        float peak = 0;
        if (changes == 0) {
            if (peaks) peak = peakOf(distance + 1, half, at, carried);
            kinds.firstLast = hand(reading, out, kinds.firstWanted, passes, kinds.firstLast, firstRising, std::min(peak, halfPeak));
            halfPeak = peak;
            halfBefore = half;
            half = at;  // the sample that confirms the crossing begins the new half
            ++confirmations;
            break;
        }
        unsigned next = static_cast<unsigned>(lowestBit(changes));
        changes &= changes - 1;
        uint64_t nextPasses = kinds.secondPasses & (rest ^ after(next));
        rest = after(next);
        float nextPeak = 0;
        if (peaks) {
            largestOfTwo(largerLanes(lanesOf(carried), peakLanesOf(distance + 1, half, at)), peakLanesOf(distance + 1, at, next), peak,
                         nextPeak);
        }
        carried = 0;
        kinds.firstLast = hand(reading, out, kinds.firstWanted, passes, kinds.firstLast, firstRising, std::min(peak, halfPeak));
        kinds.secondLast = hand(reading, out, kinds.secondWanted, nextPasses, kinds.secondLast, !firstRising, std::min(nextPeak, peak));
        halfPeak = nextPeak;
        halfBefore = at;
        half = next;
        confirmations += 2;
    }
    endGroup<firstRising>(reader, reading, kinds, {confirmations == 0 ? carried : 0.0f, halfPeak, half, halfBefore, confirmations},
                          rest, size);
}

void readGroup(CycleReader& reader, const float* distance, const Masks& masks, float band, size_t size, uint64_t first,
               Crossing*& out) {
    if (reader.peaks) {
        if (reader.high) return readGroupAs<true, false>(reader, distance, masks, band, size, first, out);
        return readGroupAs<true, true>(reader, distance, masks, band, size, first, out);
    }
    if (reader.high) return readGroupAs<false, false>(reader, distance, masks, band, size, first, out);
    readGroupAs<false, true>(reader, distance, masks, band, size, first, out);
}

}  // namespace

void skipSamples(CycleReader& reader, size_t count) {
    reader.count += count;
    reader.started = false;
    reader.history.fill(0);
    reader.previous = 0;
    reader.high = false;
}

void setSmoothing(CycleReader& reader, int width) {
    if (width != reader.detector.width) reader.filter = ToneFilter{};
    double scale = static_cast<double>(width) / reader.detector.width;
    reader.mid *= scale;
    reader.level *= scale;
    reader.previous *= static_cast<float>(scale);
    reader.peak *= static_cast<float>(scale);
    reader.halfPeak *= static_cast<float>(scale);
    reader.detector.width = width;
}

void setToneFilter(CycleReader& reader, const ToneFilter& filter) {
    setSmoothing(reader, filter.count);
    reader.filter = filter;
}
