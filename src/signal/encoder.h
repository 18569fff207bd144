// The byte sink through which every stream byte reaches the output: as its eight bit
// waveforms, most significant bit first, or, in raw output, as the byte itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "signal/waveforms.h"

// Each byte value drawn once as its eight bit waveforms, so that a stream byte costs one copy.
struct Encoder {
    static constexpr int maxByteSamples = 8 * 80;
    bool raw = false;
    uint8_t patterns[256][maxByteSamples];
    uint16_t lengths[256];
    size_t longest = 0;  // the longest pattern
};

void prepareEncoder(Encoder& encoder, const Waveforms& waves, bool raw);
void sendBytes(const Encoder& encoder, const uint8_t* bytes, size_t count);
// The clearing tone that opens every output file, raw output included: whole cycles for
// `seconds` (the product with the cycles per second floored; not a number gives none).
void sendClearingTone(const Waveform& cycle, int32_t sampleRate, float seconds);
