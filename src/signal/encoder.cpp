#include "signal/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace {

// When no pattern is longer than this many frames, every byte is copied as a block of
// this fixed size (the bytes past its own pattern are overwritten by the next), in pieces
// of a vector register each, which the compiler turns into a few vector moves in place of
// a call per byte (WebAssembly calls its memcpy for one copy of the whole block). It
// covers every table row but speed 0 at 44100 Hz.
constexpr size_t fixedFrames = 80;
constexpr size_t vectorBytes = 16;
static_assert(fixedFrames % vectorBytes == 0, "a fixed block is whole vector moves");
// Stream bytes drawn per reserved block of the output buffer.
constexpr size_t bytesPerBlock = 64;

// Counts the frames of `count` bytes put into the reserved room, then commits them.
void commitFrames(Encoder& encoder, size_t count) {
    encoder.drawn += count / encoder.frames.size;
    commitSamples(*encoder.sink, count);
}

const Waveform& bitWave(const Encoder& encoder, int value, int bit) {
    return (value >> bit) & 1 ? encoder.waves.oneBit : encoder.waves.zeroBit;
}

void drawPatterns(Encoder& encoder) {
    size_t longestWave = static_cast<size_t>(std::max(encoder.waves.zeroBit.length, encoder.waves.oneBit.length));
    encoder.longest = 8 * longestWave * encoder.frames.size;
    encoder.stride = std::max(encoder.longest, fixedFrames * encoder.frames.size);
    encoder.patterns.assign(256 * encoder.stride, 0);
    for (int value = 0; value < 256; ++value) {
        uint8_t* start = &encoder.patterns[static_cast<size_t>(value) * encoder.stride];
        uint8_t* at = start;
        for (int bit = 7; bit >= 0; --bit) {
            const Waveform& wave = bitWave(encoder, value, bit);
            at = putFrames(encoder.frames, wave.samples.data(), static_cast<size_t>(wave.length), at);
        }
        encoder.lengths[value] = static_cast<uint16_t>(at - start);
    }
}

// copy: the fixed block size, or 0 to copy each pattern's own length.
template <size_t copy>
size_t drawBytes(const Encoder& encoder, const uint8_t* bytes, size_t count, uint8_t* out) {
    uint8_t* at = out;
    const uint8_t* patterns = encoder.patterns.data();
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* pattern = patterns + bytes[i] * encoder.stride;
        if (copy) {
            for (size_t piece = 0; piece < copy; piece += vectorBytes) std::memcpy(at + piece, pattern + piece, vectorBytes);
        } else {
            std::memcpy(at, pattern, encoder.lengths[bytes[i]]);
        }
        at += encoder.lengths[bytes[i]];
    }
    return static_cast<size_t>(at - out);
}

size_t drawBlock(const Encoder& encoder, const uint8_t* bytes, size_t count, uint8_t* out) {
    size_t copy = fixedFrames * encoder.frames.size;
    if (encoder.longest > copy) return drawBytes<0>(encoder, bytes, count, out);
    if (copy == fixedFrames * 1) return drawBytes<fixedFrames * 1>(encoder, bytes, count, out);
    if (copy == fixedFrames * 2) return drawBytes<fixedFrames * 2>(encoder, bytes, count, out);
    return drawBytes<fixedFrames * 4>(encoder, bytes, count, out);
}

}  // namespace

void prepareEncoder(Encoder& encoder, const Waveforms& waves, const SignalChoices& choices, SampleSink& sink) {
    encoder.sink = &sink;
    encoder.raw = choices.raw;
    encoder.waves = waves;
    encoder.frames = frameTableFor(choices);
    Rates rates{static_cast<uint64_t>(waveRate(choices.halfRate)), static_cast<uint64_t>(choices.outputRate)};
    encoder.retimer.rates = rates;
    encoder.timed = !encoder.raw && choices.outputRate != waveRate(choices.halfRate);
    if (encoder.timed) {
        encoder.retimer = prepareRetimer(rates, waves, encoder.frames);
        // The room a retimed byte takes is at least the bytes it becomes: the 4 GB check's figure.
        encoder.longest = retimedRoom(encoder.retimer, 1);
        return;
    }
    drawPatterns(encoder);
    const Waveform& cycle = waves.clearingCycle;
    encoder.clearingCycle.resize(static_cast<size_t>(cycle.length) * encoder.frames.size);
    putFrames(encoder.frames, cycle.samples.data(), static_cast<size_t>(cycle.length), encoder.clearingCycle.data());
}

void sendBytes(Encoder& encoder, const uint8_t* bytes, size_t count) {
    if (encoder.raw) {
        // Raw output takes no output form: a pattern's bytes are the frames its audio would hold.
        for (size_t i = 0; i < count; ++i) encoder.drawn += encoder.lengths[bytes[i]];
        putSamples(*encoder.sink, bytes, count);
    } else if (encoder.timed) {
        // Long bits at a high rate in two 16-bit channels need more room per byte than the
        // untimed path: a block takes no more bytes than the output buffer can hold at once.
        size_t block = std::max<size_t>(1, std::min(bytesPerBlock, SampleSink::bufferSize / retimedRoom(encoder.retimer, 1)));
        for (size_t done = 0; done < count; done += block) {
            size_t part = std::min(block, count - done);
            uint8_t* out = reserveSamples(*encoder.sink, retimedRoom(encoder.retimer, part));
            commitFrames(encoder, drawRetimedBytes(encoder.retimer, bytes + done, part, out));
        }
    } else {
        size_t copy = fixedFrames * encoder.frames.size;
        for (size_t done = 0; done < count; done += bytesPerBlock) {
            size_t part = std::min(bytesPerBlock, count - done);
            uint8_t* out = reserveSamples(*encoder.sink, part * encoder.longest + copy);
            commitFrames(encoder, drawBlock(encoder, bytes + done, part, out));
        }
    }
}

void sendClearingTone(Encoder& encoder, float seconds) {
    const Waveform& cycle = encoder.waves.clearingCycle;
    encoder.retimer.place = 0;
    int cyclesPerSecond = static_cast<int>(encoder.retimer.rates.source) / cycle.length;
    // The product is exact in double precision; a value that is not a number repeats nothing.
    double cycles = std::floor(cyclesPerSecond * static_cast<double>(seconds));
    long count = cycles >= 1 ? static_cast<long>(cycles) : 0;
    for (long i = 0; i < count; ++i) {
        if (encoder.timed) {
            uint8_t* out = reserveSamples(*encoder.sink, encoder.retimer.clearingCycle.stride);
            commitFrames(encoder, drawRetimedCycle(encoder.retimer, out));
        } else {
            putSamples(*encoder.sink, encoder.clearingCycle.data(), encoder.clearingCycle.size());
            encoder.drawn += static_cast<uint64_t>(cycle.length);
        }
    }
}
