#include "decode/lostLoads.h"

void pushHeldStray(AudioDecoder& decoder) {
    if (decoder.heldStray) decoder.loads.push_back(std::move(*decoder.heldStray));
    decoder.heldStray.reset();
}

void holdStray(AudioDecoder& decoder, LoadRecord&& load) {
    pushHeldStray(decoder);
    decoder.heldStray = std::move(load);
}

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

// A tone that goes on from a load to the recording's end is its trailer tone, however long
// a player held it, and a glitch at its end is none.
void settleTone(AudioDecoder& decoder, double recordingEnd) {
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
