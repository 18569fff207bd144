#include "decode/audioDecoder.h"

#include <algorithm>
#include <cmath>

#include "stream/deviceLimits.h"
#include "stream/waveTables.h"
#include "decode/shapeReader.h"

namespace {

using State = AudioDecoder::State;

// The tone is read as bits by turns (0x55 sends 0 1 0 1 0 1 0 1, most significant first)
// and the sync byte as the tone byte whose last bit turned to 0, so that two zeros in a
// row end it and the header record begins right after them.
static_assert(toneByte == 0b01010101 && syncByte == (toneByte & ~1), "the tone and sync patterns the decoder reads");

// Two neighbouring cycles of header tone differ by at least this share of the shorter.
constexpr double toneStep = 0.08;

Position positionOf(const AudioDecoder& decoder, double time) { return {time / decoder.sampleRate, 0}; }

Margin marginOf(const AudioDecoder& decoder, const Closest& cycle) {
    return {percentOf(cycle), positionOf(decoder, cycle.time), true};
}

void pushHeldStray(AudioDecoder& decoder) {
    if (decoder.heldStray) decoder.loads.push_back(std::move(*decoder.heldStray));
    decoder.heldStray.reset();
}

void holdStray(AudioDecoder& decoder, LoadRecord&& load) {
    pushHeldStray(decoder);
    decoder.heldStray = std::move(load);
}

// The load with a wrong header record goes into the report after all, unless the tone
// it came from shows it was none.
void keepWrongHeader(AudioDecoder& decoder) {
    if (!decoder.wrongHeader) return;
    decoder.outside.reported = true;  // its pages that follow are no second stretch
    holdStray(decoder, std::move(*decoder.wrongHeader));
    decoder.wrongHeader.reset();
}

// The converter writes a second of header tone unless told otherwise, and a trailer tone
// of half a second: a tone of half a second that is no trailer leads to a load. One that
// goes on from a load's end is the trailer tone, or a gap tone once twice as long.
constexpr double leastHeaderTones = 1;  // in half seconds
constexpr double leastGapTones = 2;
// A tone that comes back this many cycles after it broke is the same tone: a load, a
// header record and a page record at the least, would not fit in between. A wrong header
// record read from it that is followed by tone again within its own bits and as many more
// was a glitch inside the tone.
constexpr double sameToneCycles = 8.0 * (1 + headerRecordSize + pageRecordSize);
constexpr double glitchCycles = 8.0 * (1 + 2 * headerRecordSize);

// The tone run led to no load: one long enough is a load that could not be read, and a
// wrong header record read from it is that load's, not a second stretch. A tone that goes
// on from a load to the recording's end is its trailer tone, however long a player held it,
// and a glitch at its end is none.
void settleTone(AudioDecoder& decoder, double recordingEnd = -1) {
    ToneRun& run = decoder.toneRun;
    bool trailer = run.afterLoad && recordingEnd >= 0 && recordingEnd - run.end <= glitchCycles * decoder.means.one;
    if (trailer) decoder.heldStray.reset();
    if (run.start >= 0 && !trailer &&
        static_cast<double>(run.cycles) >= (run.afterLoad ? leastGapTones : leastHeaderTones) * run.halfSecond) {
        if (decoder.lostLoads.count++ == 0) decoder.lostLoads.first = positionOf(decoder, run.end);
        if (decoder.heldStray && decoder.heldStray->at.seconds * decoder.sampleRate >= run.start) decoder.heldStray.reset();
    }
    run = ToneRun{};
    pushHeldStray(decoder);
}

// A tone found at `start`, with its cycles' means: the one before goes on, or is settled.
void beginToneRun(AudioDecoder& decoder, double start, const CycleMeans& means) {
    ToneRun& run = decoder.toneRun;
    if (run.start >= 0 && start - run.end <= sameToneCycles * means.zero) {
        if (start - run.end <= glitchCycles * means.one) decoder.heldStray.reset();
        run.cycles += toneWindow;
        return;
    }
    settleTone(decoder);
    run.start = start;
    run.end = start;
    run.cycles = toneWindow;
    run.afterLoad = decoder.loadEndedAt >= 0 && start - decoder.loadEndedAt <= glitchCycles * means.one;
    // A byte of tone is four cycles of each length.
    const CycleMeans& pace = run.afterLoad ? decoder.loadEndedCycles : means;
    run.halfSecond = decoder.sampleRate / (pace.zero + pace.one);
}

// The detectors a search runs, from the least smoothing to the most. A cycle's halves
// should each keep a few samples after smoothing: a moving average wider than about a
// third of the short cycle blurs them into each other, a narrower one lets more noise
// through.
constexpr std::array<Detector, detectorCount> detectors{{{1, 0.15f}, {2, 0.15f}, {5, 0.15f}}};

// The load is read, as the device reads it, once, with the detector its header tone asks
// for: the moving average as wide as a third of the short cycle or a little more, and a
// narrow band. Where noise moves crossings, a narrow band keeps every half cycle that
// smoothing leaves and a wide one loses some: under Gaussian noise the first reading of a
// -f1 file reads every seed right down to 2 dB lower than the search's detector would,
// -f2 1 dB and -f4 0.5 dB lower (bench/reach, 8 seeds in steps of 0.5 dB). With no
// smoothing the band stays wider, or a codec's ripple would pass it: Ogg Vorbis at
// quality 7 of a -k -f2 file verifies at 19 % where 0.03 reads it wrong.
constexpr float loadBand = 0.03f;
constexpr float unsmoothedBand = 0.08f;
Detector loadDetector(double zero) {
    constexpr std::array<std::pair<double, int>, 3> widths{{{3.5, 1}, {5.5, 2}, {10, 3}}};
    for (const auto& [shorterThan, width] : widths) {
        if (zero < shorterThan) return {width, width == 1 ? unsmoothedBand : loadBand};
    }
    return {5, loadBand};
}

// The bands a failing record is read again under in turn when decoding, less the one it
// was read under, until it reads right: the two loads are read with first. Under noise
// 13 dB below a -k file, 29 or 30 of 30 seeds decode with seven bands and 27 to 29 with
// two (bench/reach).
constexpr std::array<float, 7> retryBands{loadBand, unsmoothedBand, 0.05f, 0.11f, 0.15f, 0.2f, 0.25f};
// Then under a moving average a sample wider and one narrower: noise that moves a crossing
// by a sample or two does so under every band, and one cycle reads as the other bit, but
// less so, or elsewhere, through other smoothing.
constexpr std::array<int, 2> retryWidths{1, -1};
constexpr size_t retryDetectors = retryBands.size() + retryWidths.size();
// Then by the shape of its cycles (see shapeReader.h), which reads right some that a codec
// smeared. One wrong that way too is read once more under the last detector, so that it is
// reported as that one read it: a reading by shape has no margin to tell noise by.
constexpr size_t retryReadings = retryDetectors + 2;
// Once this many records of a load read wrong under every detector, the load is lost, most
// likely to a slip that shifts all that follow: its other records are read once.
constexpr size_t mostLostRecords = 2;

// A header record is read under the first two bands only: each reading is another chance
// that wrong bytes sum right, and wrong header bytes would make a load of another start
// address or page count.
constexpr size_t headerDetectors = 2;

// How a record is read again: under a detector, or by the shape of its cycles (the
// detector then reads what follows the record).
struct Reading {
    Detector detector;
    bool byShape = false;
};

// The retry readings in the order of trying, for the detection's own detector.
std::optional<Reading> retryReading(size_t index, const Detector& own) {
    if (index < retryBands.size()) return Reading{{own.width, retryBands[index]}};
    if (index < retryDetectors) {
        int width = own.width + retryWidths[index - retryBands.size()];
        if (width < 1 || width > widestSmoothing) return std::nullopt;
        return Reading{{width, own.band}};
    }
    return Reading{own, true};
}

// The record's next reading, none once every one was tried.
std::optional<Reading> nextReading(const RecordRetry& retry, const Detector& own) {
    size_t tries = retry.readings;
    std::optional<Reading> lastDetector;
    for (size_t i = 0; i < retry.detectors; ++i) {
        std::optional<Reading> reading = i + 1 == retryReadings ? lastDetector : retryReading(i, own);
        if (!reading) continue;
        const Detector& detector = reading->detector;
        bool same = detector.width == retry.reader.detector.width && detector.band == retry.reader.detector.band;
        if (same && !reading->byShape) continue;
        if (!reading->byShape) lastDetector = reading;
        if (--tries == 0) return reading;
    }
    return std::nullopt;
}

// The samples kept for reading a record again (384 KiB, for each channel tried): a page
// record at the slowest speed at 96 kHz takes about 81 000, and the two blocks at its ends
// 8 192 more; one of long custom bit lengths may take more, and is read once.
constexpr size_t retrySamples = 96 * 1024;

size_t detectorFor(double shortCycle) {
    if (shortCycle < 3.5) return 0;
    return shortCycle < 10 ? 1 : 2;
}

// The converter's words for what the device cannot take, from the cycle lengths a tone
// shows; its header tone was long enough to show them.
void noteDeviceCannotTake(AudioDecoder& decoder, double zero, double one) {
    decoder.deviceCannotTake =
        whyDeviceCannotTake(static_cast<int>(std::lround(zero)), static_cast<int>(std::lround(one)), leastHeaderTone);
}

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
        detection.reader.detector.band = detectors[i].band;
        // A load's filter reads on in the search, the next load's tone most likely of the
        // same speed: a narrower smoothing would start on a later sample, and lose a crossing.
        if (detection.reader.filter.count == 0) setSmoothing(detection.reader, detectors[i].width);
        detection.reader.wanted = {true, true};
        for (Edge& edge : detection.edges) {
            edge.next = 0;
            edge.alternating = 0;
        }
    }
}

void endLoad(AudioDecoder& decoder, bool cutShort) {
    keepWrongHeader(decoder);
    LoadRecord& load = decoder.records.load;
    load.cutShort = cutShort;
    if (load.headerRight) {
        decoder.loadEndedAt = decoder.detections[decoder.active].edges[decoder.rising].last;
        decoder.loadEndedCycles = load.cycles;
        decoder.loads.push_back(std::move(load));
    } else {
        holdStray(decoder, std::move(load));
    }
    decoder.records.load = LoadRecord{};
    startSearch(decoder);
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

// Both edges of such a tone are steady at the same length; an edge that crosses halfway
// through square cycles of a tone of two lengths is steady alone.
void watchSteady(AudioDecoder& decoder, Detection& detection, bool rising, double length) {
    Edge& edge = detection.edges[rising];
    double longer = length - edge.steadyLength;
    double zeros = std::round(longer);
    if (edge.steadyTone && zeros >= 1 && zeros <= longestZeroRun && std::fabs(longer - zeros) < steadySlack) {
        decoder.deviceCannotTake = whyDeviceCannotTake(1, static_cast<int>(std::lround(edge.steadyLength - 1)), leastHeaderTone);
    }
    if (std::fabs(longer) > steadySlack) {
        if (edge.clearing) edge = Edge{edge.last, edge.lengths, edge.next, edge.alternating, 0, 0, false, false, 1};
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
    if (edge.steadyTone && decoder.deviceCannotTake.empty()) {
        int samples = static_cast<int>(std::lround(edge.steadyLength));
        decoder.deviceCannotTake = whyDeviceCannotTake(samples, samples, leastHeaderTone);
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
    if (edge.sinceClearing < loadCycles || !edge.toneCounted || !decoder.deviceCannotTake.empty()) return;
    // Alternation is counted from a tone's third cycle, and goes on through the sync byte's
    // first seven.
    decoder.deviceCannotTake = whyToneTooShort(static_cast<long>(edge.toneAfterClearing + 3) / 8 - 1);
    edge.sinceClearing = 0;
}

std::array<double, toneWindow> windowOf(const Edge& edge) {
    std::array<double, toneWindow> window;
    for (size_t i = 0; i < toneWindow; ++i) window[i] = edge.lengths[(edge.next + i) % toneWindow];
    return window;
}

std::optional<CycleMeans> edgeTone(const Edge& edge, bool& lastOne) { return learnFromTone(windowOf(edge).data(), lastOne); }

// In search: a header tone on either edge teaches the decision.
void searchTone(AudioDecoder& decoder, size_t found, bool rising, double time, double length) {
    Edge& edge = decoder.detections[found].edges[rising];
    watchSteady(decoder, decoder.detections[found], rising, length);
    double previous = edge.lengths[(edge.next + toneWindow - 1) % toneWindow];
    double beforeThat = edge.lengths[(edge.next + toneWindow - 2) % toneWindow];
    edge.lengths[edge.next] = length;
    edge.next = (edge.next + 1) % toneWindow;
    bool steps = std::fabs(length - previous) > toneStep * std::min(length, previous);
    bool turns = (length > previous) != (previous > beforeThat);
    edge.alternating = steps && turns ? edge.alternating + 1 : (steps ? 1 : 0);
    watchAfterClearing(edge);
    if (edge.alternating + 1 < toneWindow) return;
    bool lastOne = false;
    auto means = edgeTone(edge, lastOne);
    CycleMeans alike = alternateMeans(windowOf(edge).data());
    if (!means && alike.one < alike.zero * (1 + leastContrast) && decoder.deviceCannotTake.empty()) {
        // A tone whose two lengths are too alike for the device to tell apart; a bit of 1
        // sample, seen first, makes cycles a sample apart too.
        noteDeviceCannotTake(decoder, alike.zero, alike.one);
    }
    if (means) {
        noteShortTone(decoder, edge);
        // The tone is read on, and the load, by the detector its cycles ask for, on the edge
        // where its two lengths differ the most: square cycles of 3 and 4 samples rise at
        // the same place within each and read alike on rising crossings. Its first crossing
        // may be the one just taken, a little later through more smoothing.
        size_t wanted = detectorFor(means->zero);
        size_t chosen = found;
        bool coming = false;  // the wanted detector is seeing the tone, a few cycles behind
        for (bool edgeRising : {rising, !rising}) {
            const Edge& other = decoder.detections[wanted].edges[edgeRising];
            coming |= other.alternating + 1 < toneWindow && other.alternating * 2 >= toneWindow;
            bool otherLastOne = false;
            auto otherMeans = other.alternating + 1 < toneWindow ? std::nullopt : edgeTone(other, otherLastOne);
            if (!otherMeans || (chosen == wanted && otherMeans->one * means->zero <= means->one * otherMeans->zero)) continue;
            chosen = wanted;
            rising = edgeRising;
            means = otherMeans;
            lastOne = otherLastOne;
        }
        if (coming && chosen != wanted) return;
        double toneStart = time;
        for (double cycle : windowOf(decoder.detections[chosen].edges[rising])) toneStart -= cycle;
        beginToneRun(decoder, toneStart, *means);
        decoder.state = State::tone;
        decoder.rising = rising;
        decoder.active = chosen;
        decoder.own = loadDetector(means->zero);
        decoder.detections[chosen].reader.detector.band = decoder.own.band;
        setSmoothing(decoder.detections[chosen].reader, decoder.own.width);
        shapeReading(decoder.detections[chosen].reader, decoder.own, *means, windowOf(decoder.detections[chosen].edges[rising]));
        decoder.detections[chosen].after = chosen == found ? -1 : time + means->zero / 4;
        // Until the search starts again only crossings in this direction matter.
        decoder.detections[chosen].reader.wanted = {!rising, rising};
        decoder.means = *means;
        decoder.meanPeak = {};
        decoder.outside = OutsideRun{};
        decoder.lastOne = lastOne;
        decoder.phaseKnown = true;
        decoder.sinceBreak = toneWindow;
        decoder.toneCount = 0;
        decoder.toneBits = 0;
    }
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

// How far a cycle's weaker half got past the hysteresis band: 0 % at the band, 100 % a
// tenth short of the mean peak of the cycles of its bit value or beyond, which it moves a
// little toward its own. Clean peaks vary that much: the mid level moves a little with the
// data, and where the samples fall on a ramp with the rate.
constexpr float fullPeak = 0.9f;

void learnPeak(std::array<float, 2>& meanPeak, bool one, float peak) {
    float& mean = meanPeak[one];
    if (mean <= 0) mean = peak;
    mean += (peak - mean) / 32;
}

// What each bit cycle of a record moves, taken out of the decoder: through a run of bits
// that need nothing else it stays in registers, where the decoder's fields would go through
// memory at every bit, and the next bit's decision would wait for them.
struct BitStep {
    CycleMeans means;
    std::array<float, 2> meanPeak;
    Closest closest;
    float weakest;
    double weakestAt;
    uint8_t byte;
};

BitStep stepOf(const AudioDecoder& decoder) {
    return {decoder.means,         decoder.meanPeak,        decoder.recordClosest,
            decoder.recordWeakest, decoder.recordWeakestAt, decoder.byte};
}

void keepStep(AudioDecoder& decoder, const BitStep& step) {
    decoder.means = step.means;
    decoder.meanPeak = step.meanPeak;
    decoder.recordClosest = step.closest;
    decoder.recordWeakest = step.weakest;
    decoder.recordWeakestAt = step.weakestAt;
    decoder.byte = step.byte;
}

// Takes a record's cycle into its weakest: the division only for a new weakest.
[[gnu::always_inline]] inline void weighCrossing(BitStep& step, bool one, float peak, float band, double at) {
    // A crossing placed by the shape of the cycles passed no band: its record had failed
    // under every one, and has no margin from where it was read so.
    if (band <= 0) {
        if (step.weakest > 0) step.weakestAt = at;
        step.weakest = 0;
        return;
    }
    float past = peak - band, full = fullPeak * step.meanPeak[one] - band;
    if (step.meanPeak[one] > 0 && full > 0 && 100 * past < step.weakest * full) {
        step.weakest = std::max(0.0f, 100 * past / full);
        step.weakestAt = at;
    }
    learnPeak(step.meanPeak, one, peak);
}

// A bit cycle of a record: how close it came to the decision and how weakly its crossings
// passed the band, its length, and its bit value.
[[gnu::always_inline]] inline void takeBit(BitStep& step, CycleHistogram& histogram, double start, double length, float peak, float band) {
    Closest cycle = closenessOf(step.means, length, start);
    if (isCloser(cycle, step.closest)) step.closest = cycle;
    weighCrossing(step, isOne(step.means, length), peak, band, start + length);
    size_t bucket = static_cast<size_t>(length + 0.5);  // lengths are positive
    ++histogram[std::min(bucket, histogram.size() - 1)];
    step.byte = static_cast<uint8_t>(step.byte << 1 | isOne(step.means, length));
    follow(step.means, length);
}

// The bytes of tone before the sync byte as its end is read: those the search learned
// from and those that followed, less the sync byte, and the tone's first cycle, which
// began before any crossing was measured.
long toneBytesOf(const AudioDecoder& decoder) {
    return static_cast<long>((toneWindow + decoder.toneCount + 1 - decoder.toneCycles.size()) / 8);
}

// Noise that breaks a header tone shortly before its sync byte would lose the load, for
// the search needs four bytes of tone to find it again. So a tone that has alternated two
// bytes since it was found or last broke goes on through one cycle that breaks it: a bit
// misread as a one after a one, or cycles merged by lost crossings into one up to three
// pairs long; the next cycle sets the phase again. Longer is a lost signal.
constexpr size_t cyclesBeforeBreak = 16;
constexpr double longestBreak = 3;  // in pairs of tone cycles

// In the header tone: bits by turns until two zeros in a row end the sync byte; two ones
// in a row, or a lost signal, break the tone, which goes on once as above and otherwise ends.
void followTone(AudioDecoder& decoder, double start, double length) {
    if (!isLost(decoder.means, length)) {
        decoder.toneRun.end = start + length;
        ++decoder.toneRun.cycles;
    }
    bool one = isOne(decoder.means, length);
    decoder.toneCycles[decoder.toneCount++ % decoder.toneCycles.size()] = closenessOf(decoder.means, length, start);
    decoder.toneBits = static_cast<uint8_t>(decoder.toneBits << 1 | one);
    bool twoOnes = one && decoder.lastOne && decoder.phaseKnown;
    if (twoOnes || isLost(decoder.means, length)) {
        // A long tone that ends in the sync byte with every bit turned over was drawn with
        // the zero bit the longer: the device takes the shorter cycle for a 0. A misread bit
        // looks the same, and the tone goes on after it.
        bool turned = twoOnes && decoder.toneBits == static_cast<uint8_t>(~syncByte) && decoder.toneCount >= 8 * leastHeaderTone;
        if (turned) decoder.turnedSync = std::array<double, 2>{decoder.means.one, decoder.means.zero};
        if (decoder.sinceBreak < cyclesBeforeBreak || length > longestBreak * (decoder.means.zero + decoder.means.one)) {
            startSearch(decoder);
            return;
        }
        decoder.sinceBreak = 0;
        decoder.phaseKnown = false;
        return;
    }
    if (++decoder.sinceBreak >= cyclesBeforeBreak) decoder.turnedSync.reset();
    bool syncEnds = !one && !decoder.lastOne && decoder.phaseKnown;
    if (syncEnds && decoder.toneCount < decoder.toneCycles.size()) {
        // The sync byte ends a tone that was found too late to read it: 4 bytes long.
        decoder.deviceCannotTake = whyToneTooShort(toneBytesOf(decoder));
    }
    if (syncEnds && decoder.toneCount >= decoder.toneCycles.size()) {
        // The sync byte's eight cycles are the last eight: they count with the header record.
        const Closest& first = decoder.toneCycles[decoder.toneCount % decoder.toneCycles.size()];
        startLoad(decoder.records, positionOf(decoder, first.time));
        decoder.records.load.cycles = decoder.means;
        decoder.records.load.toneBytes = toneBytesOf(decoder);
        decoder.records.load.inverted = decoder.rising;
        decoder.recordClosest = *std::min_element(decoder.toneCycles.begin(), decoder.toneCycles.end(), isCloser);
        decoder.recordWeakest = 100;
        decoder.bits = 0;
        decoder.headerCycleCount = 0;
        decoder.state = State::records;
        return;
    }
    decoder.lastOne = one;
    decoder.phaseKnown = true;
    follow(decoder.means, length);
}

// A record's margin goes into its page, and the closest of all into the load: the smaller
// of how close a cycle came to the decision and how weakly a crossing passed the band.
void closeRecord(AudioDecoder& decoder, int record) {
    LoadRecord& load = decoder.records.load;
    Margin margin = marginOf(decoder, decoder.recordClosest);
    if (decoder.recordWeakest < margin.percent) {
        margin = {decoder.recordWeakest, positionOf(decoder, decoder.recordWeakestAt), true};
    }
    decoder.recordWeakest = 100;
    if (record >= 0) {
        load.pages.back().margin = margin;
        load.pages.back().at = positionOf(decoder, decoder.recordStart);
    }
    if (margin.percent < load.margin.percent) {
        load.margin = margin;
        load.worstRecord = record;
    }
    decoder.recordClosest = Closest{};
}

void readRecordBit(AudioDecoder& decoder, double start, double length, float peak, float band);

// Keeps what reading a record again from its first cycle needs; a record that begins
// while one is read again, before the block being read, cannot be.
void keepRecordStart(AudioDecoder& decoder, double firstCrossing) {
    RecordRetry& retry = decoder.retry;
    if (retry.restarting) {
        retry.restarting = false;
        retry.ready = true;  // the record being read again
        return;
    }
    retry.readings = 1;
    retry.byShape = false;
    retry.detectors = decoder.records.load.headerRight ? retryReadings : headerDetectors;
    retry.ready = retry.blockKnown;
    if (!retry.ready) return;
    retry.samples.erase(retry.samples.begin(), retry.samples.begin() + static_cast<std::ptrdiff_t>(retry.blockAt));
    retry.blockAt = 0;
    retry.reader = retry.blockReaders[decoder.active];
    const LoadRecord& load = decoder.records.load;
    retry.start = {firstCrossing,    decoder.means, decoder.meanPeak,       load.margin,
                   load.worstRecord, load.pages.size(), decoder.recordClosest, decoder.histogram};
}

// Asks for the record being read to be read again, when it can be: once under each
// detector. One wrong under every detector leaves the reader to the one that read the
// records before it, not the last tried.
bool askRetry(AudioDecoder& decoder) {
    RecordRetry& retry = decoder.retry;
    if (!retry.ready || retry.lostRecords >= mostLostRecords) return false;
    if (!nextReading(retry, decoder.own)) {
        ++retry.lostRecords;
        CycleReader& reader = decoder.detections[decoder.active].reader;
        reader.detector.band = retry.reader.detector.band;
        setSmoothing(reader, retry.reader.detector.width);
        return false;
    }
    retry.wanted = true;
    return true;
}

// Reads the cycles of a wrong header record again as header tone, from where the sync byte
// seemed to end; the load is kept aside meanwhile, the first of its tone only: one tone is
// one load at most.
void readHeaderAsTone(AudioDecoder& decoder) {
    if (!decoder.wrongHeader) decoder.wrongHeader = std::move(decoder.records.load);
    decoder.records.load = LoadRecord{};
    auto cycles = decoder.headerCycles;
    size_t count = decoder.headerCycleCount;
    decoder.state = State::tone;
    decoder.lastOne = true;  // the zero that seemed to end the sync byte was a one misread
    decoder.phaseKnown = true;
    decoder.sinceBreak = 0;  // ... which broke the tone
    // A record that begins in these cycles, taken in blocks before, is read once.
    bool blockKnown = decoder.retry.blockKnown;
    decoder.retry.blockKnown = false;
    for (size_t i = 0; i < count && decoder.state != State::search; ++i) {
        if (decoder.state == State::tone) {
            followTone(decoder, cycles[i][0], cycles[i][1]);
        } else {
            readRecordBit(decoder, cycles[i][0], cycles[i][1], static_cast<float>(cycles[i][2]), static_cast<float>(cycles[i][3]));
        }
    }
    decoder.retry.blockKnown = blockKnown;
}

RecordReading readingOf(const RecordRetry& retry) { return {static_cast<int>(retry.readings), retry.byShape}; }

void readRecordBit(AudioDecoder& decoder, double start, double length, float peak, float band) {
    if (isLost(decoder.means, length)) {
        // A signal lost before the header record's first byte leaves a tone that broke, the
        // last half cycle at a dropout taken for the sync byte's end: no stretch of signal.
        if (!decoder.records.load.headerRight && decoder.records.filled == 0) {
            startSearch(decoder);
            return;
        }
        if (!askRetry(decoder)) endLoad(decoder, true);
        return;
    }
    if (!decoder.records.load.headerRight && decoder.headerCycleCount < decoder.headerCycles.size()) {
        decoder.headerCycles[decoder.headerCycleCount++] = {start, length, peak, band};
    }
    if (decoder.bits == 0 && decoder.records.filled == 0) {
        decoder.recordStart = start;
        keepRecordStart(decoder, start);
    }
    BitStep step = stepOf(decoder);
    takeBit(step, decoder.histogram, start, length, peak, band);
    keepStep(decoder, step);
    if (++decoder.bits < 8) return;
    decoder.bits = 0;
    switch (addByte(decoder.records, decoder.byte)) {
    case RecordStep::inRecord:
        return;
    case RecordStep::headerDone:
        closeRecord(decoder, -1);
        decoder.records.load.headerReading = readingOf(decoder.retry);
        decoder.toneRun = ToneRun{};  // the tone led to this load
        pushHeldStray(decoder);
        decoder.turnedSync.reset();  // the tone went on to a sync byte the right way round
        decoder.wrongHeader.reset();  // it came from the same tone: a misread bit
        return;
    case RecordStep::headerWrong:
        closeRecord(decoder, -1);
        if (askRetry(decoder)) return;
        readHeaderAsTone(decoder);
        return;
    case RecordStep::pageDone:
        closeRecord(decoder, static_cast<int>(decoder.records.load.pages.size()) - 1);
        decoder.records.load.pages.back().reading = readingOf(decoder.retry);
        if (!decoder.records.load.pages.back().checksumRight && askRetry(decoder)) return;
        decoder.retry.ready = false;
        if (decoder.records.load.complete()) {
            decoder.state = State::trailer;
            decoder.toneBytesAfter = 0;
        }
        return;
    }
}

// After a load's last page the tone comes back at a byte's start. A cycle lost or gained
// in the load shifts it by one, and its bytes read AA or 2A in place of 55, though the
// shifted records may still sum right; a bit misread in the tone spoils one byte only.
// So the first byte that reads 55 ends the load in phase; a few that do not, out of it.
constexpr int toneBytesJudged = 4;

void readToneAfterLoad(AudioDecoder& decoder, double length) {
    if (isLost(decoder.means, length)) {
        // The tone is too short to judge by; judged on what there was.
        decoder.records.load.outOfPhase = decoder.toneBytesAfter > 0;
        endLoad(decoder, false);
        return;
    }
    decoder.byte = static_cast<uint8_t>(decoder.byte << 1 | isOne(decoder.means, length));
    follow(decoder.means, length);
    if (++decoder.bits < 8) return;
    decoder.bits = 0;
    if (decoder.byte != toneByte && ++decoder.toneBytesAfter < toneBytesJudged) return;
    decoder.records.load.outOfPhase = decoder.byte != toneByte;
    endLoad(decoder, false);
}

void takeCrossing(AudioDecoder& decoder, size_t from, const Crossing& crossing) {
    Edge& edge = decoder.detections[from].edges[crossing.rising];
    double start = edge.last;
    edge.last = crossing.time;
    if (start < 0) return;
    double length = crossing.time - start;
    if (decoder.state == State::search) {
        if (from == decoder.active && crossing.rising == decoder.rising) watchOutside(decoder, start, length);
        searchTone(decoder, from, crossing.rising, crossing.time, length);
    } else if (crossing.rising == decoder.rising) {
        if (decoder.state == State::tone) {
            learnPeak(decoder.meanPeak, isOne(decoder.means, length), crossing.peak);
            followTone(decoder, start, length);
        } else if (decoder.state == State::records) {
            readRecordBit(decoder, start, length, crossing.peak, crossing.band);
        } else {
            readToneAfterLoad(decoder, length);
        }
    }
}

// Takes the crossings from `i` on that end bit cycles of a record needing no more than
// takeBit, as takeCrossing would, and returns the first one that needs more: another edge's,
// a lost signal, a record's first cycle or a byte's last.
size_t takePlainBits(AudioDecoder& decoder, const std::vector<Crossing>& crossings, size_t i) {
    if (decoder.state != State::records || !decoder.records.load.headerRight || decoder.records.filled == 0) return i;
    Edge& edge = decoder.detections[decoder.active].edges[decoder.rising];
    if (edge.last < 0) return i;
    BitStep step = stepOf(decoder);
    int bits = decoder.bits;
    double last = edge.last;
    for (; i < crossings.size() && bits < 7; ++i) {
        const Crossing& crossing = crossings[i];
        double length = crossing.time - last;
        if (crossing.rising != decoder.rising || isLost(step.means, length)) break;
        takeBit(step, decoder.histogram, last, length, crossing.peak, crossing.band);
        last = crossing.time;
        ++bits;
    }
    edge.last = last;
    decoder.bits = bits;
    keepStep(decoder, step);
    return i;
}

// Keeps the block's samples behind those of the record being read, if any, and where
// each reader stood as it began.
void keepBlock(AudioDecoder& decoder, const float* samples, size_t count) {
    RecordRetry& retry = decoder.retry;
    if (!retry.ready || retry.samples.size() + count > retrySamples) {
        retry.samples.clear();
        retry.ready = false;
    }
    retry.blockAt = retry.samples.size();
    retry.samples.insert(retry.samples.end(), samples, samples + count);
    for (size_t i = 0; i < detectorCount; ++i) retry.blockReaders[i] = decoder.detections[i].reader;
    retry.blockKnown = true;
}

// Reads the failing record again from its first cycle under the next detector, and the
// rest of the block after it; the reader goes on under that detector until the load ends,
// or a record fails under it. A record read by the shape of its cycles is read so alone,
// and what follows it under the detector it was read under before.
void readRecordAgain(AudioDecoder& decoder) {
    RecordRetry& retry = decoder.retry;
    retry.wanted = false;
    retry.ready = false;
    Reading reading = *nextReading(retry, decoder.own);
    const Detector& detector = reading.byShape ? retry.reader.detector : reading.detector;
    ++retry.readings;
    retry.byShape = reading.byShape;
    const RecordStart start = retry.start;
    LoadRecord& load = decoder.records.load;
    load.pages.resize(start.pages);
    if (decoder.records.keepData) load.data.resize(start.pages);
    load.margin = start.loadMargin;
    load.worstRecord = start.worstRecord;
    decoder.means = start.means;
    decoder.meanPeak = start.meanPeak;
    decoder.histogram = start.histogram;
    decoder.records.filled = 0;
    decoder.bits = 0;
    decoder.recordClosest = start.recordClosest;
    decoder.recordWeakest = 100;
    decoder.headerCycleCount = 0;
    decoder.state = State::records;
    size_t active = decoder.active;
    Detection& detection = decoder.detections[active];
    detection.edges[decoder.rising].last = start.firstCrossing;
    CycleReader reader = retry.reader;
    reader.detector.band = detector.band;
    float scale = static_cast<float>(detector.width) / static_cast<float>(reader.detector.width);
    for (float& peak : decoder.meanPeak) peak *= scale;
    setSmoothing(reader, detector.width);
    std::vector<Crossing> before, inBlock;
    readCrossings(reader, retry.samples.data(), retry.blockAt, before);
    CycleReader atBlock = reader;
    readCrossings(reader, retry.samples.data() + retry.blockAt, retry.samples.size() - retry.blockAt, inBlock);
    detection.reader = reader;
    // The crossing that began the record is the same under another band, which decides
    // which crossings count, not where they lie; through other smoothing it lies a little
    // off, and that one begins the record's first cycle.
    double firstNear = start.means.zero / 2;
    double takenUpTo = start.firstCrossing + firstNear;
    auto take = [&](const std::vector<Crossing>& crossings) {
        for (const Crossing& crossing : crossings) {
            if (retry.wanted) return;
            if (crossing.time > takenUpTo) {
                takeCrossing(decoder, active, crossing);
            } else if (!reading.byShape && crossing.rising == decoder.rising &&
                       crossing.time > start.firstCrossing - firstNear) {
                detection.edges[decoder.rising].last = crossing.time;
            }
        }
    };
    retry.restarting = true;
    retry.blockKnown = false;
    if (reading.byShape) {
        // The peaks the reader measured are sums of as many samples as it smooths.
        float level = std::min(start.meanPeak[0], start.meanPeak[1]) / static_cast<float>(retry.reader.detector.width);
        std::vector<Crossing> shaped;
        if (level > 0) {
            readByShape(retry.samples.data(), retry.samples.size(), static_cast<double>(retry.reader.count),
                        start.firstCrossing, start.means, decoder.rising, level, 8 * pageRecordSize, shaped);
        }
        // The shape's crossings up to the record's end, then the detector's after them.
        for (const Crossing& crossing : shaped) {
            if (load.pages.size() > start.pages || decoder.state != State::records) break;
            takeCrossing(decoder, active, crossing);
            takenUpTo = crossing.time + firstNear;
        }
    }
    take(before);
    retry.blockReaders[active] = atBlock;
    retry.blockKnown = true;
    take(inBlock);
    retry.restarting = false;
    if (retry.wanted) readRecordAgain(decoder);
}

}  // namespace

AudioDecoder makeAudioDecoder(double sampleRate, bool keepData) {
    AudioDecoder decoder;
    decoder.sampleRate = sampleRate;
    for (size_t i = 0; i < detectorCount; ++i) decoder.detections[i].reader = makeCycleReader(sampleRate, detectors[i]);
    decoder.records.keepData = keepData;
    return decoder;
}

// A search reads the block with every detector, and takes their crossings in the order of
// time until one finds a tone; from then on only that tone's detector is read.
void decodeSamples(AudioDecoder& decoder, const float* samples, size_t count) {
    keepBlock(decoder, samples, count);
    bool searching = decoder.state == State::search;
    if (!searching) {
        // Once a tone is found, only its detection reads; a block that ends the load goes on
        // with every detection from the next block.
        Detection& active = decoder.detections[decoder.active];
        retuneToneFilter(active.reader, decoder.means);
        active.crossings.clear();
        readCrossings(active.reader, samples, count, active.crossings);
        for (size_t i = 0; i < detectorCount; ++i) {
            if (i != decoder.active) skipSamples(decoder.detections[i].reader, count);
        }
        // A reader that began to smooth wider in the last block sees its last crossings again.
        active.after = std::max(active.after, active.edges[decoder.rising].last + decoder.means.zero / 4);
        size_t i = 0;
        while (i < active.crossings.size() && active.crossings[i].time <= active.after) ++i;
        while (i < active.crossings.size() && !decoder.retry.wanted) {
            i = takePlainBits(decoder, active.crossings, i);
            if (i < active.crossings.size()) takeCrossing(decoder, decoder.active, active.crossings[i++]);
        }
        if (decoder.retry.wanted) readRecordAgain(decoder);
        return;
    }
    std::array<size_t, detectorCount> next{};
    for (size_t i = 0; i < detectorCount; ++i) {
        Detection& detection = decoder.detections[i];
        detection.crossings.clear();
        if (searching || i == decoder.active) {
            readCrossings(detection.reader, samples, count, detection.crossings);
        } else {
            skipSamples(detection.reader, count);
        }
    }
    for (;;) {
        size_t from = detectorCount;
        for (size_t i = 0; i < detectorCount; ++i) {
            if (decoder.state != State::search && i != decoder.active) continue;
            const Detection& detection = decoder.detections[i];
            const auto& crossings = detection.crossings;
            while (next[i] < crossings.size() && crossings[next[i]].time <= detection.after) ++next[i];
            if (next[i] == crossings.size()) continue;
            if (from == detectorCount || crossings[next[i]].time < decoder.detections[from].crossings[next[from]].time) from = i;
        }
        if (from == detectorCount) return;
        takeCrossing(decoder, from, decoder.detections[from].crossings[next[from]++]);
        if (decoder.retry.wanted) {
            readRecordAgain(decoder);
            return;
        }
    }
}

void finishDecoding(AudioDecoder& decoder, bool stoppedEarly) {
    if (decoder.state == State::records) endLoad(decoder, true);
    if (decoder.state == State::trailer) {
        decoder.records.load.outOfPhase = decoder.toneBytesAfter > 0;
        endLoad(decoder, false);
    }
    keepWrongHeader(decoder);
    if (stoppedEarly) decoder.toneRun = ToneRun{};
    settleTone(decoder, static_cast<double>(decoder.detections[decoder.active].reader.count));
}
