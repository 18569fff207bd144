#include "decode/toneSearch.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "cycles/toneFilter.h"
#include "decode/loadDetector.h"
#include "decode/lostLoads.h"
#include "stream/deviceLimits.h"
#include "stream/waveTables.h"

namespace {

using State = AudioDecoder::State;

// Two neighbouring cycles of header tone differ by at least this share of the shorter.
constexpr double toneStep = 0.08;

size_t detectorFor(double shortCycle) {
    if (shortCycle < 3.5) return 0;
    return shortCycle < 10 ? 1 : 2;
}

// A tone of one cycle length is what the converter writes with the zero and one bits alike,
// or with a bit of 1 sample, the mid level alone: that one adds a sample to the other's
// cycle, and the run of zeros that ends the sync byte (and may go on into the header
// record) a whole number more. The clearing tone is a tone of one length too.
constexpr size_t steadyCycles = 8 * leastHeaderTone;
constexpr double steadySlack = 0.3;  // samples: the converter's cycles are whole samples
constexpr double longestSteady = 81.5;  // the longest bit waveform and a sample of mid level
constexpr double longestZeroRun = 16;   // the sync byte's last zeros and a header byte of 0
// The converter's cycles last whole samples; a test tone of 1 kHz, 44.1 samples, is no load.
constexpr double wholeSamples = 0.05;

bool isClearingTone(double length, double sampleRate) {
    constexpr std::array<double, 2> rates{22050, 44100};
    for (size_t flag = 0; flag < rates.size(); ++flag) {
        double samples = static_cast<double>(rowLength(clearingTone[flag]));
        if (std::fabs(length - samples * sampleRate / rates[flag]) < 1) return true;
    }
    return false;
}

// A cycle that lies further than the slack from the run's length begins a new run.
bool breaksSteady(double steadyLength, double length) { return std::fabs(length - steadyLength) > steadySlack; }

// Both edges of such a tone are steady at the same length; an edge that crosses halfway
// through square cycles of a tone of two lengths is steady alone.
void watchSteady(AudioDecoder& decoder, Detection& detection, bool rising, double length) {
    Edge& edge = detection.edges[rising];
    double longer = length - edge.steadyLength;
    if (edge.steadyTone) {
        double zeros = std::round(longer);
        if (zeros >= 1 && zeros <= longestZeroRun && std::fabs(longer - zeros) < steadySlack) {
            decoder.deviceCannotTake = ruleBroken(1, static_cast<int>(std::lround(edge.steadyLength - 1)), leastHeaderTone);
        }
    }
    if (breaksSteady(edge.steadyLength, length)) {
        if (edge.clearing) {
            clearingToneEnded(decoder, edge.last - length);
            edge = Edge{edge.last, edge.lengths, edge.next, edge.alternating, 0, 0, false, false, 1};
        }
        edge.steadyLength = length;
        edge.steady = 0;
        edge.steadyTone = false;
    }
    if (++edge.steady != steadyCycles) return;
    edge.clearing = isClearingTone(length, decoder.sampleRate);
    const Edge& other = detection.edges[!rising];
    edge.steadyTone = other.steady * 2 >= steadyCycles && std::fabs(other.steadyLength - edge.steadyLength) < steadySlack &&
                      length < longestSteady && std::fabs(length - std::round(length)) < wholeSamples &&
                      !isClearingTone(length, decoder.sampleRate);
    // The tone of a 1-sample bit is steady too: its own reason is not overwritten.
    if (edge.steadyTone && !decoder.deviceCannotTake.breaks()) {
        int samples = static_cast<int>(std::lround(edge.steadyLength));
        decoder.deviceCannotTake = ruleBroken(samples, samples, leastHeaderTone);
    }
}

// The first load's header tone follows the clearing tone: a tone too short for the search
// to find is seen as the cycles alternating right after the clearing tone, then data.
void watchAfterClearing(Edge& edge) {
    if (edge.sinceClearing == 0) return;
    ++edge.sinceClearing;
    if (edge.toneCounted) return;
    if (edge.alternating >= edge.toneAfterClearing) {
        edge.toneAfterClearing = edge.alternating;
    } else {
        edge.toneCounted = true;
    }
}

// A tone found after a load's worth of cycles since the clearing tone with no tone of its
// own is the one after that load.
constexpr size_t loadCycles = 8 * (headerRecordSize + pageRecordSize);

void noteShortTone(AudioDecoder& decoder, Edge& edge) {
    // A tone of 4 bytes was found, and told its length as its sync byte ended.
    if (edge.sinceClearing < loadCycles || !edge.toneCounted || decoder.deviceCannotTake.breaks()) return;
    // Alternation is counted from a tone's third cycle, and goes on through the sync byte's
    // first seven.
    decoder.deviceCannotTake = toneRuleBroken(static_cast<long>(edge.toneAfterClearing + 3) / 8 - 1);
    edge.sinceClearing = 0;
}

std::array<double, toneWindow> windowOf(const Edge& edge) {
    std::array<double, toneWindow> window;
    for (size_t i = 0; i < toneWindow; ++i) window[i] = edge.lengths[(edge.next + i) % toneWindow];
    return window;
}

std::optional<CycleMeans> edgeTone(const Edge& edge, bool& lastOne) { return learnFromTone(windowOf(edge).data(), lastOne); }

// Whether a cycle of `length` after `previous` and `beforeThat` goes on alternating: it
// steps from the one before, and turns. Worked out with no branch, for in noise both come
// as they will.
struct Turn {
    bool steps;
    bool turns;
};

Turn turnOf(double beforeThat, double previous, double length) {
    // Past the step of the shorter is past the step of either: a branch on which is the
    // shorter would be taken as often as not.
    double step = std::fabs(length - previous);
    bool steps = (step > toneStep * length) | (step > toneStep * previous);
    return {steps, (length > previous) != (previous > beforeThat)};
}

// How many cycles alternate once a cycle of `length` follows `previous` and `beforeThat`:
// one more when it steps and turns, one when it steps alone, none else.
size_t alternatingAfter(size_t alternating, double beforeThat, double previous, double length) {
    Turn turn = turnOf(beforeThat, previous, length);
    return static_cast<size_t>(turn.steps) * (1 + static_cast<size_t>(turn.turns) * alternating);
}

double lengthBefore(const Edge& edge, size_t back) { return edge.lengths[(edge.next + toneWindow - back) % toneWindow]; }

// Takes the cycle into the edge's latest, and counts how many of them alternate.
void countAlternating(Edge& edge, double length) {
    double previous = lengthBefore(edge, 1), beforeThat = lengthBefore(edge, 2);
    edge.lengths[edge.next] = length;
    edge.next = (edge.next + 1) % toneWindow;
    edge.alternating = alternatingAfter(edge.alternating, beforeThat, previous, length);
}

// The run of cycles all alike, as watchSteady keeps it on an edge.
struct SteadyRun {
    double length;
    size_t cycles;
};

SteadyRun steadyAfter(SteadyRun run, double length) {
    if (breaksSteady(run.length, length)) return {length, 1};
    return {run.length, run.cycles + 1};
}

// The cycles a search block's crossings end on one edge: the first from the edge's last
// crossing, and the two before it in the edge's ring.
struct EdgeCycles {
    const Crossing* crossings;  // the edge's are every second one
    size_t count;
    double last;
    std::array<double, 2> before;  // the latest cycles before the block, the latest first

    double length(ptrdiff_t k) const {
        if (k < 0) return before[static_cast<size_t>(-k - 1)];
        double begin = k == 0 ? last : crossings[2 * k - 2].time;
        return crossings[2 * k].time - begin;
    }
    bool alternates(ptrdiff_t k) const {
        Turn turn = turnOf(length(k - 2), length(k - 1), length(k));
        return turn.steps & turn.turns;
    }
    bool steps(ptrdiff_t k) const { return turnOf(length(k - 2), length(k - 1), length(k)).steps; }
    // A cycle further than twice the slack from the one before lies further than the slack
    // from the length of the run that one is in (a little more, for rounding): it begins a
    // run of its own, whatever came before. Not the block's first: the latest in the ring
    // before it need not be the last the run took, once a search starts again.
    bool breaksSurely(ptrdiff_t k) const {
        return k > 0 && std::fabs(length(k) - length(k - 1)) > 2 * steadySlack + 0.01;
    }
};

// The edge's count of alternating cycles once the block's cycle `k` is taken, from the
// latest that does not alternate: one that steps counts for one.
size_t alternatingAt(const EdgeCycles& cycles, size_t alternatingBefore, ptrdiff_t k) {
    ptrdiff_t from = k;
    while (from >= 0 && cycles.alternates(from)) --from;
    if (from < 0) return alternatingBefore + static_cast<size_t>(k + 1);
    return static_cast<size_t>(cycles.steps(from)) + static_cast<size_t>(k - from);
}

// The edge's run of cycles alike, from `run` before the block's cycle `i`, once it is
// followed through cycle `k` and on until the next that breaks it surely, where `i` is
// left, or the block's end. None when it holds steadyCycles on the way: that is for the
// search in time order.
std::optional<SteadyRun> followSteady(const EdgeCycles& cycles, SteadyRun run, ptrdiff_t& i, ptrdiff_t k) {
    for (; i < static_cast<ptrdiff_t>(cycles.count); ++i) {
        if (i > k && cycles.breaksSurely(i)) return run;
        run = steadyAfter(run, cycles.length(i));
        if (run.cycles == steadyCycles) return std::nullopt;
    }
    return run;
}

// The latest of the block's cycles after `from`, up to `to`, that `is` holds for; `from`
// when none.
template <class Test>
ptrdiff_t latestAfter(ptrdiff_t from, ptrdiff_t to, Test is) {
    for (ptrdiff_t k = to; k > from; --k) {
        if (is(k)) return k;
    }
    return from;
}

// A search block's cycles on an edge reach no header tone: no count of alternating cycles
// reaches toneWindow - 1, which takes a run of toneWindow - 2 cycles that alternate after
// one that does not (or from the block's start). In noise every few cycles do not: one of
// those is looked for, latest first, among the next toneWindow - 2 after the latest found,
// and only a run that has none is followed to its end.
bool alternationStaysShort(const EdgeCycles& cycles, size_t before) {
    const auto count = static_cast<ptrdiff_t>(cycles.count);
    ptrdiff_t from = 0;
    while (from < count && cycles.alternates(from)) ++from;
    if (from > 0 && before + static_cast<size_t>(from) + 1 >= toneWindow) return false;
    constexpr auto longest = static_cast<ptrdiff_t>(toneWindow - 2);
    while (from < count) {
        ptrdiff_t to = std::min(from + longest, count - 1);
        ptrdiff_t broken = latestAfter(from, to, [&](ptrdiff_t k) { return !cycles.alternates(k); });
        if (broken == from && to - from < longest) return true;  // the block ends in a short run
        if (broken == from) {
            while (to + 1 < count && cycles.alternates(to + 1)) ++to;
            if (static_cast<size_t>(cycles.steps(from)) + static_cast<size_t>(to - from) + 1 >= toneWindow) return false;
            broken = to + 1;
        }
        from = broken;
    }
    return true;
}

// ... and no run of cycles alike reaches steadyCycles, which takes steadyCycles - 1 cycles
// after the run's first that do not break it surely: among the next so many after one that
// does, another is looked for, and only a stretch that has none is followed cycle by cycle,
// as is the last, which ends with the run the edge keeps. None when it reaches one.
std::optional<SteadyRun> steadyAtEnd(const EdgeCycles& cycles, SteadyRun before) {
    const auto count = static_cast<ptrdiff_t>(cycles.count);
    constexpr auto longest = static_cast<ptrdiff_t>(steadyCycles - 1);
    ptrdiff_t from = 0;
    std::optional<SteadyRun> run = followSteady(cycles, before, from, 0);
    if (!run) return std::nullopt;
    while (from < count) {  // `from` breaks the run surely
        ptrdiff_t to = std::min(from + longest, count - 1);
        ptrdiff_t broken = latestAfter(from, to, [&](ptrdiff_t k) { return cycles.breaksSurely(k); });
        if (broken == from) {
            broken = from + 1;
            run = followSteady(cycles, {cycles.length(from), 1}, broken, to);
            if (!run) return std::nullopt;
        }
        from = broken;
    }
    return run;
}

// Takes the edge's cycles, ended by every second crossing from `i` on, as watchCycle would,
// when nothing else watches them: false where one may do more than change the edge.
bool skimEdge(Edge& edge, const std::vector<Crossing>& crossings, size_t i) {
    const EdgeCycles cycles{crossings.data() + i, (crossings.size() - i + 1) / 2, edge.last,
                            {lengthBefore(edge, 1), lengthBefore(edge, 2)}};
    const SteadyRun before{edge.steadyLength, edge.steady};
    const auto count = static_cast<ptrdiff_t>(cycles.count);
    if (count == 0) return true;
    if (!alternationStaysShort(cycles, edge.alternating)) return false;
    std::optional<SteadyRun> steady = steadyAtEnd(cycles, before);
    if (!steady) return false;
    edge.alternating = alternatingAt(cycles, edge.alternating, count - 1);
    edge.steadyLength = steady->length;
    edge.steady = steady->cycles;
    // The ring takes the latest cycles, as if one by one.
    for (ptrdiff_t k = std::max<ptrdiff_t>(0, count - static_cast<ptrdiff_t>(toneWindow)); k < count; ++k) {
        edge.lengths[(edge.next + static_cast<size_t>(k)) % toneWindow] = cycles.length(k);
    }
    edge.next = (edge.next + cycles.count) % toneWindow;
    edge.last = cycles.crossings[2 * (count - 1)].time;
    if (edge.sinceClearing != 0) edge.sinceClearing += cycles.count;
    return true;
}

// ... and when the run of cycles outside a load is watched on the way: cycle by cycle, with
// the edge's state in locals.
bool watchEdge(AudioDecoder& decoder, Edge& edge, const std::vector<Crossing>& crossings, size_t i) {
    double last = edge.last, previous = lengthBefore(edge, 1), beforeThat = lengthBefore(edge, 2);
    SteadyRun steady{edge.steadyLength, edge.steady};
    size_t alternating = edge.alternating, next = edge.next, cycles = 0;
    for (; i < crossings.size(); i += 2) {
        const Crossing& crossing = crossings[i];
        double length = crossing.time - last;
        watchOutside(decoder, last, length);
        if (decoder.outside.reported) return false;  // a stretch that is no load, counted in its place
        last = crossing.time;
        steady = steadyAfter(steady, length);
        alternating = alternatingAfter(alternating, beforeThat, previous, length);
        // A run of cycles all alike may tell what the device cannot take, and one that
        // alternates may be a header tone: both are for the search in time order.
        if (steady.cycles == steadyCycles || alternating + 1 >= toneWindow) return false;
        edge.lengths[next] = length;
        next = (next + 1) % toneWindow;
        beforeThat = previous;
        previous = length;
        ++cycles;
    }
    edge.last = last;
    edge.next = next;
    edge.alternating = alternating;
    edge.steadyLength = steady.length;
    edge.steady = steady.cycles;
    if (edge.sinceClearing != 0) edge.sinceClearing += cycles;
    return true;
}

// Takes the edge's cycles as watchCycle would, where that changes nothing but the edge and
// the run of cycles outside a load, which is watched when `watching`.
bool searchEdgeAlone(AudioDecoder& decoder, Edge& edge, const std::vector<Crossing>& crossings, size_t i, bool watching) {
    // The first crossing ends no cycle; the clearing tone's watch counts its cycles one by one.
    if (edge.last < 0 || edge.clearing || edge.steadyTone || (edge.sinceClearing != 0 && !edge.toneCounted)) return false;
    return watching ? watchEdge(decoder, edge, crossings, i) : skimEdge(edge, crossings, i);
}

// What every cycle of the search tells its own edge.
void watchCycle(AudioDecoder& decoder, Detection& detection, bool rising, double length) {
    watchSteady(decoder, detection, rising, length);
    countAlternating(detection.edges[rising], length);
    watchAfterClearing(detection.edges[rising]);
}

// A header tone as one detection's edge reads it.
struct ToneSeen {
    size_t detection;
    bool rising;
    CycleMeans means;
    bool lastOne;  // the bit of its latest cycle
};

// The tone is read on, and the load, by the detector its cycles ask for, on the edge where
// its two lengths differ the most: square cycles of 3 and 4 samples rise at the same place
// within each and read alike on rising crossings. None while that detector is seeing the
// tone a few cycles behind.
std::optional<ToneSeen> chooseReading(const AudioDecoder& decoder, const ToneSeen& seen) {
    size_t wanted = detectorFor(seen.means.zero);
    ToneSeen chosen = seen;
    bool coming = false;
    for (bool edgeRising : {seen.rising, !seen.rising}) {
        const Edge& other = decoder.detections[wanted].edges[edgeRising];
        coming |= other.alternating + 1 < toneWindow && other.alternating * 2 >= toneWindow;
        bool otherLastOne = false;
        auto otherMeans = other.alternating + 1 < toneWindow ? std::nullopt : edgeTone(other, otherLastOne);
        if (!otherMeans) continue;
        if (chosen.detection == wanted && otherMeans->one * chosen.means.zero <= chosen.means.one * otherMeans->zero) continue;
        chosen = {wanted, edgeRising, *otherMeans, otherLastOne};
    }
    if (coming && chosen.detection != wanted) return std::nullopt;
    return chosen;
}

// The tone's first crossing may be the one just taken by the detection `found`, or a
// little later through more smoothing.
void beginTone(AudioDecoder& decoder, size_t found, const ToneSeen& tone, double time) {
    Detection& chosen = decoder.detections[tone.detection];
    double toneStart = time;
    for (double cycle : windowOf(chosen.edges[tone.rising])) toneStart -= cycle;
    beginToneRun(decoder, toneStart, tone.means);
    decoder.state = State::tone;
    decoder.rising = tone.rising;
    decoder.active = tone.detection;
    decoder.own = loadDetector(tone.means.zero);
    chosen.reader.detector.band = decoder.own.band;
    setSmoothing(chosen.reader, decoder.own.width);
    CycleMeans means = tone.means;
    shapeReading(chosen.reader, decoder.own, means, windowOf(chosen.edges[tone.rising]));
    chosen.after = tone.detection == found ? -1 : time + tone.means.zero / 4;
    // Until the search starts again only crossings in this direction matter.
    chosen.reader.wanted = {!tone.rising, tone.rising};
    decoder.means = means;
    decoder.meanPeak = {};
    decoder.outside = OutsideRun{};
    decoder.lastOne = tone.lastOne;
    decoder.phaseKnown = true;
    decoder.sinceBreak = toneWindow;
    decoder.toneCount = 0;
    decoder.toneBits = 0;
}

// Whether the crossings from `first` on take turns in direction.
bool takeTurns(const std::vector<Crossing>& crossings, size_t first) {
    for (size_t i = first + 1; i < crossings.size(); ++i) {
        if (crossings[i].rising == crossings[i - 1].rising) return false;
    }
    return true;
}

}  // namespace

void startSearch(AudioDecoder& decoder) {
    keepWrongHeader(decoder);
    // The tone that broke as a turned-over sync byte would did not go on: it was one.
    if (decoder.turnedSync) noteDeviceCannotTake(decoder, (*decoder.turnedSync)[0], (*decoder.turnedSync)[1]);
    decoder.turnedSync.reset();
    decoder.state = State::search;
    decoder.retry.ready = false;
    decoder.retry.lostRecords = 0;
    for (size_t i = 0; i < detectorCount; ++i) {
        Detection& detection = decoder.detections[i];
        detection.reader.detector.band = searchDetectors[i].band;
        // A load's filter reads on in the search, the next load's tone most likely of the
        // same speed: a narrower smoothing would start on a later sample, and lose a crossing.
        if (detection.reader.filter.count == 0) setSmoothing(detection.reader, searchDetectors[i].width);
        detection.reader.wanted = {true, true};
        for (Edge& edge : detection.edges) {
            edge.next = 0;
            edge.alternating = 0;
        }
    }
}

void noteDeviceCannotTake(AudioDecoder& decoder, double zero, double one) {
    decoder.deviceCannotTake =
        ruleBroken(static_cast<int>(std::lround(zero)), static_cast<int>(std::lround(one)), leastHeaderTone);
}

// A header tone on either edge teaches the decision.
void searchTone(AudioDecoder& decoder, size_t found, bool rising, double time, double length) {
    Edge& edge = decoder.detections[found].edges[rising];
    watchCycle(decoder, decoder.detections[found], rising, length);
    if (edge.alternating + 1 < toneWindow) return;
    bool lastOne = false;
    auto means = edgeTone(edge, lastOne);
    if (!means) {
        CycleMeans alike = alternateMeans(windowOf(edge).data());
        if (alike.one < alike.zero * (1 + leastContrast) && !decoder.deviceCannotTake.breaks()) {
            // A tone whose two lengths are too alike for the device to tell apart; a bit of 1
            // sample, seen first, makes cycles a sample apart too.
            noteDeviceCannotTake(decoder, alike.zero, alike.one);
        }
        return;
    }
    noteShortTone(decoder, edge);
    std::optional<ToneSeen> tone = chooseReading(decoder, {found, rising, *means, lastOne});
    if (tone) beginTone(decoder, found, *tone, time);
}

// Data that no load holds: a load whose sync byte was lost leaves its records to a search
// that finds no tone in them. Cycles that read cleanly as bits of the last tone's lengths,
// and as often alike the one before as not, are data, not tone or noise; a page's worth
// of them counts as a stretch of signal that is no load, once until the next tone.
constexpr size_t outsideCycles = 8 * pageRecordSize;

void watchOutside(AudioDecoder& decoder, double start, double length) {
    OutsideRun& run = decoder.outside;
    if (decoder.means.zero <= 0 || run.reported) return;
    Closest cycle = closenessOf(decoder.means, length, start);
    if (cycle.closeness * 2 < cycle.span) {
        run.cycles = 0;
        run.repeats = 0;
        return;
    }
    bool one = isOne(decoder.means, length);
    if (run.cycles == 0) run.start = start;
    run.repeats += run.cycles > 0 && one == run.lastOne;
    run.lastOne = one;
    if (++run.cycles < outsideCycles || run.repeats * 4 < run.cycles) return;
    run.reported = true;
    LoadRecord stray;  // its header record is not right: it counts as no load
    stray.at = positionOf(decoder, run.start);
    decoder.loads.push_back(stray);
}

bool searchAlone(AudioDecoder& decoder, size_t found) {
    Detection& detection = decoder.detections[found];
    const std::vector<Crossing>& crossings = detection.crossings;
    size_t first = 0;
    while (first < crossings.size() && crossings[first].time <= detection.after) ++first;
    // A reader that hands out both directions hands them out in turn: each edge's crossings
    // are every second one. Another's are looked at.
    if (detection.reader.wanted != std::array<bool, 2>{true, true} && !takeTurns(crossings, first)) return false;
    for (bool rising : {false, true}) {
        size_t own = first < crossings.size() && crossings[first].rising != rising ? first + 1 : first;
        bool watching = found == decoder.active && rising == decoder.rising && decoder.means.zero > 0 && !decoder.outside.reported;
        if (!searchEdgeAlone(decoder, detection.edges[rising], crossings, own, watching)) return false;
    }
    return true;
}
