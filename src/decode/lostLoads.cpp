#include "decode/lostLoads.h"

void pushHeldStray(AudioDecoder& decoder) {
    if (decoder.heldStray) decoder.loads.push_back(std::move(*decoder.heldStray));
    decoder.heldStray.reset();
}

void holdStray(AudioDecoder& decoder, LoadRecord&& load) {
    pushHeldStray(decoder);
    decoder.heldStray = std::move(load);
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

// A wrong header record read as tone again, the tone going on well past its bits and as
// many more, was a glitch inside the tone: a load's records would have broken it at once.
void keepWrongHeader(AudioDecoder& decoder) {
    if (!decoder.wrongHeader) return;
    const ToneRun& run = decoder.toneRun;
    double sync = decoder.wrongHeader->at.seconds * decoder.sampleRate;
    if (run.start < 0 || run.end - sync <= glitchCycles * decoder.means.one) {
        decoder.outside.reported = true;  // its pages that follow are no second stretch
        holdStray(decoder, std::move(*decoder.wrongHeader));
    }
    decoder.wrongHeader.reset();
}

namespace {

void lostLoadAt(AudioDecoder& decoder, double time) {
    if (decoder.lostLoads.count++ == 0) decoder.lostLoads.first = positionOf(decoder, time);
}

}  // namespace

// A tone that goes on from a load to the recording's end is its trailer tone, however long
// a player held it, and a glitch at its end is none.
void settleTone(AudioDecoder& decoder, double recordingEnd) {
    ToneRun& run = decoder.toneRun;
    bool trailer = run.afterLoad && recordingEnd >= 0 && recordingEnd - run.end <= glitchCycles * decoder.means.one;
    if (trailer) decoder.heldStray.reset();
    if (run.start >= 0 && !trailer &&
        static_cast<double>(run.cycles) >= (run.afterLoad ? leastGapTones : leastHeaderTones) * run.halfSecond) {
        lostLoadAt(decoder, run.end);
        if (decoder.heldStray && decoder.heldStray->at.seconds * decoder.sampleRate >= run.start) decoder.heldStray.reset();
    }
    run = ToneRun{};
    pushHeldStray(decoder);
}

void beginToneRun(AudioDecoder& decoder, double start, const CycleMeans& means) {
    if (decoder.clearingEnd >= 0 && decoder.toneAfterClearing < 0) decoder.toneAfterClearing = start;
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

void clearingToneEnded(AudioDecoder& decoder, double end) {
    decoder.clearingEnd = end;
    decoder.toneAfterClearing = -1;
}

// The converter writes the first load's header tone right after the clearing tone. The tone
// before a later load is a gap tone, twice a header tone, and that load's own header tone:
// a first load whose tone began after the clearing tone by more than a load's records and
// half its tone's length is a later one, and the first could not be read, unless a tone
// that led to no load told so already. Noise over the first part of a header tone leaves
// less, while the rest of that tone is more than twice what was lost; a dropout inside it
// leaves the tone before it, the first after the clearing tone.
void followClearingTone(AudioDecoder& decoder) {
    double clearing = decoder.clearingEnd, toneStart = decoder.toneAfterClearing;
    decoder.clearingEnd = -1;
    decoder.toneAfterClearing = -1;
    if (clearing < 0 || toneStart < 0 || decoder.loadEndedAt >= 0 || decoder.lostLoads.count > 0) return;
    double tone = decoder.records.load.at.seconds * decoder.sampleRate - toneStart;
    if (toneStart - clearing > tone / 2 + sameToneCycles * decoder.means.zero) lostLoadAt(decoder, clearing);
}
