#include "signal/encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "signal/container.h"

namespace {

// When no pattern is longer than this, every byte is copied as a block of this fixed size
// (the bytes past its own pattern are overwritten by the next), which the compiler turns
// into a few vector moves in place of a call per byte. It covers every table row but
// speed 0 at 44100 Hz.
constexpr size_t fixedCopy = 80;
// Stream bytes drawn per reserved block of the output buffer.
constexpr size_t bytesPerBlock = 64;

template <bool fixed>
size_t drawBytes(const Encoder& encoder, const uint8_t* bytes, size_t count, uint8_t* out) {
    uint8_t* at = out;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(at, encoder.patterns[bytes[i]], fixed ? fixedCopy : encoder.lengths[bytes[i]]);
        at += encoder.lengths[bytes[i]];
    }
    return static_cast<size_t>(at - out);
}

}  // namespace

void prepareEncoder(Encoder& encoder, const Waveforms& waves, bool raw) {
    encoder.raw = raw;
    for (int value = 0; value < 256; ++value) {
        uint8_t* at = encoder.patterns[value];
        for (int bit = 7; bit >= 0; --bit) {
            const Waveform& wave = (value >> bit) & 1 ? waves.oneBit : waves.zeroBit;
            std::memcpy(at, wave.samples.data(), wave.length);
            at += wave.length;
        }
        encoder.lengths[value] = static_cast<uint16_t>(at - encoder.patterns[value]);
    }
    encoder.longest = std::max(encoder.lengths[255], encoder.lengths[0]);
}

void sendBytes(const Encoder& encoder, const uint8_t* bytes, size_t count) {
    if (encoder.raw) {
        putSamples(bytes, count);
        return;
    }
    bool fixed = encoder.longest <= fixedCopy;
    for (size_t done = 0; done < count; done += bytesPerBlock) {
        size_t part = std::min(bytesPerBlock, count - done);
        uint8_t* out = reserveSamples(part * encoder.longest + fixedCopy);
        commitSamples(fixed ? drawBytes<true>(encoder, bytes + done, part, out)
                            : drawBytes<false>(encoder, bytes + done, part, out));
    }
}

void sendClearingTone(const Waveform& cycle, int32_t sampleRate, float seconds) {
    int cyclesPerSecond = sampleRate / cycle.length;
    // The product is exact in double precision; a value that is not a number repeats nothing.
    double cycles = std::floor(cyclesPerSecond * static_cast<double>(seconds));
    long count = cycles >= 1 ? static_cast<long>(cycles) : 0;
    for (long i = 0; i < count; ++i) putSamples(cycle.samples.data(), cycle.length);
}
