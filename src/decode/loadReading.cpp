#include "decode/loadReading.h"

#include <algorithm>

#include "decode/lostLoads.h"
#include "decode/retryPlan.h"
#include "decode/toneSearch.h"
#include "stream/deviceLimits.h"

namespace {

using State = AudioDecoder::State;

// The tone is read as bits by turns (0x55 sends 0 1 0 1 0 1 0 1, most significant first)
// and the sync byte as the tone byte whose last bit turned to 0, so that two zeros in a
// row end it and the header record begins right after them.
static_assert(toneByte == 0b01010101 && syncByte == (toneByte & ~1), "the tone and sync patterns the decoder reads");

Margin marginOf(const AudioDecoder& decoder, const Closest& cycle) {
    return {percentOf(cycle), positionOf(decoder, cycle.time), true};
}

// How far a cycle's weaker half got past the hysteresis band: 0 % at the band, 100 % a
// tenth short of the mean peak of the cycles of its bit value or beyond, which it moves a
// little toward its own. Clean peaks vary that much: the mid level moves a little with the
// data, and where the samples fall on a ramp with the rate.
constexpr float fullPeak = 0.9f;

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

// Means that follow a change of speed together keep the contrast the header tone had for
// long. A second signal of the same speed, in step with the tone, moves its crossings alike
// at every cycle and the data's each its own way, so that the data's two lengths may lie
// further apart than the tone's. Through the header record the other mean moves by a
// quarter of its joined move: the contrast moves several times as fast, a change of speed
// two thirds as fast (under flutter, each mean moved alone lost loads at page 1).
constexpr double headerJoin = 0.25;

// A bit cycle of a record: how close it came to the decision and how weakly its crossings
// passed the band, its length, and its bit value. `header`: it is the header record's.
[[gnu::always_inline]] inline void takeBit(BitStep& step, CycleHistogram& histogram, double start, double length, float peak, float band,
                                           bool header = false) {
    Closest cycle = closenessOf(step.means, length, start);
    if (isCloser(cycle, step.closest)) step.closest = cycle;
    weighCrossing(step, isOne(step.means, length), peak, band, start + length);
    // The last bucket holds every longer cycle. A length that is no number or not above 0
    // (crossings out of order in a signal far beyond full scale) counts in the first, not
    // as a conversion out of range.
    double last = static_cast<double>(histogram.size() - 1);
    ++histogram[static_cast<size_t>(length > 0 ? std::min(length + 0.5, last) : 0.0)];
    step.byte = static_cast<uint8_t>(step.byte << 1 | isOne(step.means, length));
    if (header) {
        followLoosely(step.means, length, headerJoin);
    } else {
        follow(step.means, length);
    }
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

// Two ones in a row, or a lost signal, broke the tone. A long tone that ends in the sync
// byte with every bit turned over was drawn with the zero bit the longer: the device takes
// the shorter cycle for a 0. A misread bit looks the same, and the tone goes on after it.
void breakTone(AudioDecoder& decoder, bool twoOnes, double length) {
    bool turned = twoOnes && decoder.toneBits == static_cast<uint8_t>(~syncByte) && decoder.toneCount >= 8 * leastHeaderTone;
    if (turned) decoder.turnedSync = std::array<double, 2>{decoder.means.one, decoder.means.zero};
    if (decoder.sinceBreak < cyclesBeforeBreak || length > longestBreak * (decoder.means.zero + decoder.means.one)) {
        startSearch(decoder);
        return;
    }
    decoder.sinceBreak = 0;
    decoder.phaseKnown = false;
}

// The sync byte ended the tone: its eight cycles are the last eight, and they count with
// the header record.
void beginRecords(AudioDecoder& decoder) {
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

// A record's last byte is in: the header record's right sum begins the load's pages and
// its wrong one a reading again or a reading as tone; a page's, the next page or the
// tone after the last.
void takeRecordByte(AudioDecoder& decoder) {
    switch (addByte(decoder.records, decoder.byte)) {
    case RecordStep::inRecord:
        return;
    case RecordStep::headerDone:
        closeRecord(decoder, -1);
        decoder.records.load.headerReading = readingOf(decoder.retry);
        followClearingTone(decoder);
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

}  // namespace

void learnPeak(std::array<float, 2>& meanPeak, bool one, float peak) {
    float& mean = meanPeak[one];
    if (mean <= 0) mean = peak;
    mean += (peak - mean) / 32;
}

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
        breakTone(decoder, twoOnes, length);
        return;
    }
    if (++decoder.sinceBreak >= cyclesBeforeBreak) decoder.turnedSync.reset();
    bool syncEnds = !one && !decoder.lastOne && decoder.phaseKnown;
    if (syncEnds && decoder.toneCount < decoder.toneCycles.size()) {
        // The sync byte ends a tone that was found too late to read it: 4 bytes long.
        decoder.deviceCannotTake = toneRuleBroken(toneBytesOf(decoder));
    }
    if (syncEnds && decoder.toneCount >= decoder.toneCycles.size()) {
        beginRecords(decoder);
        return;
    }
    decoder.lastOne = one;
    decoder.phaseKnown = true;
    follow(decoder.means, length);
}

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
    takeBit(step, decoder.histogram, start, length, peak, band, !decoder.records.load.headerRight);
    keepStep(decoder, step);
    if (++decoder.bits < 8) return;
    decoder.bits = 0;
    takeRecordByte(decoder);
}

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

size_t takePlainBits(AudioDecoder& decoder, const std::vector<Crossing>& crossings, size_t i) {
    RecordReader& records = decoder.records;
    if (decoder.state != State::records || !records.load.headerRight || records.filled == 0) return i;
    Edge& edge = decoder.detections[decoder.active].edges[decoder.rising];
    if (edge.last < 0) return i;
    BitStep step = stepOf(decoder);
    int bits = decoder.bits;
    double last = edge.last;
    // Through a pointer: the size of the vector would be loaded again after every byte.
    const Crossing* const begin = crossings.data();
    const size_t count = crossings.size();
    for (; i < count; ++i) {
        const Crossing& crossing = begin[i];
        double length = crossing.time - last;
        // The record's last bit ends it, which takes more than a bit's step.
        bool recordEnds = bits == 7 && records.filled + 1 == pageRecordSize;
        if (crossing.rising != decoder.rising || isLost(step.means, length) || recordEnds) break;
        takeBit(step, decoder.histogram, last, length, crossing.peak, crossing.band);
        last = crossing.time;
        if (++bits < 8) continue;
        bits = 0;
        addByte(records, step.byte);  // a byte inside the record
    }
    edge.last = last;
    decoder.bits = bits;
    keepStep(decoder, step);
    return i;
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
