#include "signal/waveforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "signal/container.h"
#include "signal/waveTables.h"

Waveform zeroBit;
Waveform oneBit;
Waveform clearingRow;

namespace {

// Each byte value drawn once as its eight bit waveforms, so that a stream byte costs one copy.
constexpr int maxByteSamples = 8 * 80;
// When no pattern is longer than this, every byte is copied as a block of this fixed size
// (the bytes past its own pattern are overwritten by the next), which the compiler turns
// into a few vector moves in place of a call per byte. It covers every table row but
// speed 0 at 44100 Hz.
constexpr size_t fixedCopy = 80;
uint8_t bytePatterns[256][maxByteSamples];
uint16_t byteLengths[256];
size_t longestPattern = 0;
// Stream bytes drawn per reserved block of the output buffer.
constexpr size_t bytesPerBlock = 64;

template <size_t N>
Waveform fromRow(const uint8_t (&row)[N]) {
    Waveform wave;
    while (wave.length < static_cast<int>(N) && row[wave.length] != 0) {
        wave.samples[wave.length] = row[wave.length];
        ++wave.length;
    }
    return wave;
}

void scale(Waveform& wave, int volume) {
    for (int i = 0; i < wave.length; ++i) wave.samples[i] = setVolume(wave.samples[i], volume);
}

void drawBytePatterns() {
    for (int value = 0; value < 256; ++value) {
        uint8_t* at = bytePatterns[value];
        for (int bit = 7; bit >= 0; --bit) {
            const Waveform& wave = (value >> bit) & 1 ? oneBit : zeroBit;
            std::memcpy(at, wave.samples.data(), wave.length);
            at += wave.length;
        }
        byteLengths[value] = static_cast<uint16_t>(at - bytePatterns[value]);
    }
    longestPattern = byteLengths[255] > byteLengths[0] ? byteLengths[255] : byteLengths[0];
}

template <bool fixed>
size_t drawBytes(const uint8_t* bytes, size_t count, uint8_t* out) {
    uint8_t* at = out;
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(at, bytePatterns[bytes[i]], fixed ? fixedCopy : byteLengths[bytes[i]]);
        at += byteLengths[bytes[i]];
    }
    return static_cast<size_t>(at - out);
}

}  // namespace

void createSineWave(Waveform& wave, int length) {
    int half = length / 2;
    int at = 0;
    while (at < half) wave.samples[at++] = 6;
    if (length - 2 * half == 1) wave.samples[at++] = 128;
    while (at < length) wave.samples[at++] = 252;
    wave.length = length;
}

uint8_t setVolume(uint8_t sample, int volume) {
    if (sample > 128) return static_cast<uint8_t>(128 + (sample - 128) * volume / 10);
    return static_cast<uint8_t>(128 - (128 - sample) * volume / 10);
}

void prepareWaveforms(const Parms& parms) {
    zeroBit = fromRow(zeroBitList[parms.speed][parms.use44k]);
    oneBit = fromRow(oneBitList[parms.speed][parms.use44k]);
    clearingRow = fromRow(clearingTone[parms.use44k]);
    if (parms.zeroLen != 0) createSineWave(zeroBit, parms.zeroLen);
    if (parms.oneLen != 0) createSineWave(oneBit, parms.oneLen);
    if (parms.volumeSet) {
        scale(clearingRow, parms.volume);
        scale(zeroBit, parms.volume);
        scale(oneBit, parms.volume);
    }
    drawBytePatterns();
}

void processBytes(const uint8_t* bytes, size_t count, int raw) {
    if (raw) {
        putSamples(bytes, count);
        return;
    }
    bool fixed = longestPattern <= fixedCopy;
    for (size_t done = 0; done < count; done += bytesPerBlock) {
        size_t part = std::min(bytesPerBlock, count - done);
        uint8_t* out = reserveSamples(part * longestPattern + fixedCopy);
        commitSamples(fixed ? drawBytes<true>(bytes + done, part, out) : drawBytes<false>(bytes + done, part, out));
    }
}

void putClearingTone(const Parms& parms) {
    int rate = parms.use44k ? 44100 : 22050;
    int cyclesPerSecond = rate / clearingRow.length;
    // The product is exact in double precision; a value that is not a number repeats nothing.
    double cycles = std::floor(cyclesPerSecond * static_cast<double>(parms.clearSecs));
    long count = cycles >= 1 ? static_cast<long>(cycles) : 0;
    for (long i = 0; i < count; ++i) putSamples(clearingRow.samples.data(), clearingRow.length);
}
