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

// How many cycles alternate once a cycle of `length` follows `previous` and `beforeThat`:
// one more when it steps and turns, one when it steps alone, none else. Worked out with no
// branch, for in noise both come as they will.
size_t alternatingAfter(size_t alternating, double beforeThat, double previous, double length) {
    // Past the step of the shorter is past the step of either: a branch on which is the
    // shorter would be taken as often as not.
    double step = std::fabs(length - previous);
    bool steps = (step > toneStep * length) | (step > toneStep * previous);
    bool turns = (length > previous) != (previous > beforeThat);
    return static_cast<size_t>(steps) * (1 + static_cast<size_t>(turns) * alternating);
}

double lengthBefore(const Edge& edge, size_t back) { return edge.lengths[(edge.next + toneWindow - back) % toneWindow]; }

// Takes the cycle into the edge's latest, and counts how many of them alternate.
void countAlternating(Edge& edge, double length) {
    double previous = lengthBefore(edge, 1), beforeThat = lengthBefore(edge, 2);
    edge.lengths[edge.next] = length;
    edge.next = (edge.next + 1) % toneWindow;
    edge.alternating = alternatingAfter(edge.alternating, beforeThat, previous, length);
}

// Takes the cycles of the edge in the direction `rising`, ended by every second crossing
// from `i` on (the directions take turns), as watchCycle would, with the edge's state in
// locals: false as soon as one may do more than that, or the directions do not take turns.
// The run of cycles outside a load is watched on the way when `watching`.
bool searchEdgeAlone(AudioDecoder& decoder, Edge& edge, bool rising, const std::vector<Crossing>& crossings, size_t i,
                     bool watching) {
    // The first crossing ends no cycle; the clearing tone's watch counts its cycles one by one.
    if (edge.last < 0 || edge.clearing || edge.steadyTone || (edge.sinceClearing != 0 && !edge.toneCounted)) return false;
    double last = edge.last, previous = lengthBefore(edge, 1), beforeThat = lengthBefore(edge, 2);
    double steadyLength = edge.steadyLength;
    size_t alternating = edge.alternating, steady = edge.steady, next = edge.next, cycles = 0;
    for (; i < crossings.size(); i += 2) {
        const Crossing& crossing = crossings[i];
        if (crossing.rising != rising) return false;
        double length = crossing.time - last;
        if (watching) {
            watchOutside(decoder, last, length);
            if (decoder.outside.reported) return false;  // a stretch that is no load, counted in its place
        }
        last = crossing.time;
        bool breaks = breaksSteady(steadyLength, length);
        steadyLength = breaks ? length : steadyLength;
        steady = breaks ? 1 : steady + 1;
        alternating = alternatingAfter(alternating, beforeThat, previous, length);
        // A run of cycles all alike may tell what the device cannot take, and one that
        // alternates may be a header tone: both are for the search in time order.
        if (steady == steadyCycles || alternating + 1 >= toneWindow) return false;
        edge.lengths[next] = length;
        next = (next + 1) % toneWindow;
        beforeThat = previous;
        previous = length;
        ++cycles;
    }
    edge.last = last;
    edge.next = next;
    edge.alternating = alternating;
    edge.steadyLength = steadyLength;
    edge.steady = steady;
    if (edge.sinceClearing != 0) edge.sinceClearing += cycles;
    return true;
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
    for (bool rising : {false, true}) {
        size_t own = first < crossings.size() && crossings[first].rising != rising ? first + 1 : first;
        bool watching = found == decoder.active && rising == decoder.rising && decoder.means.zero > 0 && !decoder.outside.reported;
        if (!searchEdgeAlone(decoder, detection.edges[rising], rising, crossings, own, watching)) return false;
    }
    return true;
}
