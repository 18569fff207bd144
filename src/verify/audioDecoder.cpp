/*
 * Turns samples into load records by timing cycles, each measured between two crossings in the
 * same direction. Every crossing passes through takeCrossing, which hands the cycle to the step
 * for the current state: search learns the two lengths from a header tone, tone waits for the sync
 * byte, and records gathers bits into bytes for addByte. A finished or broken load moves to
 * `loads` and the search starts again. All state lives in the decoder, so samples may come in
 * pieces, with finishDecoding called after the last.
 */
#include "verify/audioDecoder.h"

#include <algorithm>
#include <cmath>

namespace {

using State = AudioDecoder::State;

// Two neighbouring cycles of header tone differ by at least this share of the shorter.
constexpr double toneStep = 0.08;

Position positionOf(const AudioDecoder& decoder, double time) { return {time / decoder.sampleRate, 0}; }

// Keeps in `worst` whichever margin is closer to the decision.
void keepCloser(Margin& worst, const Margin& margin) {
    if (margin.percent < worst.percent) worst = margin;
}

// Leaves each edge's `last` time alone, so the next crossing still closes a cycle.
void startSearch(AudioDecoder& decoder) {
    decoder.state = State::search;
    for (AudioDecoder::Edge& edge : decoder.edges) {
        edge.next = 0;
        edge.alternating = 0;
    }
}

void endLoad(AudioDecoder& decoder, bool cutShort) {
    decoder.records.load.cutShort = cutShort;
    decoder.loads.push_back(std::move(decoder.records.load));
    // A moved-from record has no dependable contents; the next load needs a fresh one.
    decoder.records.load = LoadRecord{};
    startSearch(decoder);
}

// In search: a header tone on either edge teaches the decision.
void searchTone(AudioDecoder& decoder, bool rising, double length) {
    AudioDecoder::Edge& edge = decoder.edges[rising];
    double previous = edge.lengths[(edge.next + toneWindow - 1) % toneWindow];
    double beforeThat = edge.lengths[(edge.next + toneWindow - 2) % toneWindow];
    edge.lengths[edge.next] = length;
    edge.next = (edge.next + 1) % toneWindow;
    // After a cycle of 20 samples, 20.5 is no step (0.5 against a threshold of 1.6), but 10 is one
    // (10 against 0.8).
    bool steps = std::fabs(length - previous) > toneStep * std::min(length, previous);
    bool turns = (length > previous) != (previous > beforeThat);
    // A step that turns back lengthens the run, a step on in the same direction starts a new run
    // at 1, and no step clears it.
    edge.alternating = steps && turns ? edge.alternating + 1 : (steps ? 1 : 0);
    // A run of n steps spans n + 1 lengths, hence the + 1.
    if (edge.alternating + 1 < toneWindow) return;
    std::array<double, toneWindow> window;
    // `next` now points at the oldest length. Unrolling from there keeps the lengths in time
    // order, which learnFromTone needs to split them by turns and to tell whether the newest was a
    // one.
    for (size_t i = 0; i < toneWindow; ++i) window[i] = edge.lengths[(edge.next + i) % toneWindow];
    bool lastOne = false;
    // When the window is refused the run stands, so the next alternating cycle tries again with
    // the window moved on by one.
    if (auto means = learnFromTone(window.data(), lastOne)) {
        decoder.state = State::tone;
        decoder.rising = rising;
        decoder.means = *means;
        decoder.lastOne = lastOne;
        decoder.toneCycles = 0;
    }
}

// In the header tone: bits by turns until two zeros in a row end the sync byte; two ones
// in a row, or a lost signal, end the tone.
void followTone(AudioDecoder& decoder, double start, double length) {
    bool one = isOne(decoder.means, length);
    // The two arrays are rings of the latest cycles, kept because the sync byte is recognised only
    // at its last bit.
    size_t slot = decoder.toneCycles++ % decoder.toneMargins.size();
    decoder.toneMargins[slot] = marginOf(decoder.means, length);
    decoder.toneStarts[slot] = start;
    if (isLost(decoder.means, length) || (one && decoder.lastOne)) {
        startSearch(decoder);
        return;
    }
    // The sync byte 0x54 is 0 1 0 1 0 1 0 0, so the second zero is its last bit and the next cycle
    // opens the header record. The count makes sure the rings hold cycles of this tone alone.
    if (!one && !decoder.lastOne && decoder.toneCycles >= decoder.toneMargins.size()) {
        // The sync byte's eight cycles are the last eight: they count with the header record.
        size_t first = decoder.toneCycles % decoder.toneMargins.size();
        // The counter has already moved on, so `first` is the oldest slot.
        startLoad(decoder.records, positionOf(decoder, decoder.toneStarts[first]));
        decoder.records.load.cycles = decoder.means;
        size_t worst = static_cast<size_t>(
            std::min_element(decoder.toneMargins.begin(), decoder.toneMargins.end()) - decoder.toneMargins.begin());
        decoder.recordMargin = {decoder.toneMargins[worst], positionOf(decoder, decoder.toneStarts[worst]), true};
        decoder.bits = 0;
        decoder.state = State::records;
        return;
    }
    decoder.lastOne = one;
    follow(decoder.means, length);
}

// A record's margin goes into its page, and the closest of all into the load.
void closeRecord(AudioDecoder& decoder, int record) {
    LoadRecord& load = decoder.records.load;
    // The header is record -1 and has no page to write to.
    if (record >= 0) {
        load.pages.back().margin = decoder.recordMargin;
        load.pages.back().at = decoder.recordAt;
    }
    // On a tie the earlier record stays the worst.
    if (decoder.recordMargin.percent < load.margin.percent) {
        load.margin = decoder.recordMargin;
        load.worstRecord = record;
    }
    decoder.recordMargin = Margin{};
}

void readRecordBit(AudioDecoder& decoder, double start, double length) {
    if (isLost(decoder.means, length)) {
        endLoad(decoder, true);
        return;
    }
    Position at = positionOf(decoder, start);
    // No bits and no bytes yet: this cycle opens a record, and a page is later placed here.
    if (decoder.bits == 0 && decoder.records.filled == 0) decoder.recordAt = at;
    keepCloser(decoder.recordMargin, {marginOf(decoder.means, length), at, true});
    // Rounds to the nearest whole sample, 20.4 to 20 and 20.5 to 21; the last bucket also takes
    // everything longer.
    size_t bucket = static_cast<size_t>(length + 0.5);  // lengths are positive
    ++decoder.histogram[std::min(bucket, decoder.histogram.size() - 1)];
    // The first bit ends up highest. The byte is not cleared between uses: eight shifts push the
    // old bits out.
    decoder.byte = static_cast<uint8_t>(decoder.byte << 1 | isOne(decoder.means, length));
    // Comes after the margin and the bit, so both are judged by the means as they stood before
    // this cycle.
    follow(decoder.means, length);
    if (++decoder.bits < 8) return;
    decoder.bits = 0;
    switch (addByte(decoder.records, decoder.byte)) {
    case RecordStep::inRecord:
        return;
    case RecordStep::headerDone:
        closeRecord(decoder, -1);
        return;
    case RecordStep::headerWrong:
        closeRecord(decoder, -1);
        endLoad(decoder, false);
        return;
    case RecordStep::pageDone:
        // The page just finished is the last in the list. Its margin must be stored before endLoad
        // moves the load away.
        closeRecord(decoder, static_cast<int>(decoder.records.load.pages.size()) - 1);
        if (decoder.records.load.complete()) endLoad(decoder, false);
        return;
    }
}

void takeCrossing(AudioDecoder& decoder, const Crossing& crossing) {
    AudioDecoder::Edge& edge = decoder.edges[crossing.rising];
    double start = edge.last;
    // Updated in every state and for both edges, so the edge not being followed has a current time
    // when the search resumes.
    edge.last = crossing.time;
    // A negative time means there is no earlier crossing to measure from.
    if (start < 0) return;
    double length = crossing.time - start;
    // Either edge may find the tone; from then on only the edge that learned it is read, or each
    // cycle would count twice.
    if (decoder.state == State::search) {
        searchTone(decoder, crossing.rising, length);
    } else if (crossing.rising == decoder.rising) {
        if (decoder.state == State::tone) {
            followTone(decoder, start, length);
        } else {
            readRecordBit(decoder, start, length);
        }
    }
}

}  // namespace

AudioDecoder makeAudioDecoder(double sampleRate, bool keepData) {
    AudioDecoder decoder;
    decoder.sampleRate = sampleRate;
    decoder.reader = makeCycleReader(sampleRate);
    decoder.records.keepData = keepData;
    return decoder;
}

void decodeSamples(AudioDecoder& decoder, const float* samples, size_t count) {
    decoder.crossings.clear();
    readCrossings(decoder.reader, samples, count, decoder.crossings);
    for (const Crossing& crossing : decoder.crossings) takeCrossing(decoder, crossing);
}

void finishDecoding(AudioDecoder& decoder) {
    // Samples ran out inside a load: what was read is kept, marked cut short. A tone without its
    // sync byte leaves no load, and a second call adds nothing.
    if (decoder.state == State::records) endLoad(decoder, true);
}
