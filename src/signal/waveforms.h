// The bit waveforms that carry the load stream and the clearing-tone cycle, chosen once
// for the run from speed, rate, custom lengths and volume.
#pragma once

#include <array>
#include <cstdint>

#include "options/options.h"

// A string of samples; 128 is the mid level and no sample is ever 0.
struct Waveform {
    std::array<uint8_t, 120> samples{};
    int length = 0;
};

struct Waveforms {
    Waveform zeroBit;        // drawn for every 0 bit
    Waveform oneBit;         // drawn for every 1 bit
    Waveform clearingCycle;  // one cycle of the clearing tone
};

Waveforms prepareWaveforms(const Options& options);
// A square cycle of the given length (1 to 80): low half at 6, a 128 in the middle of an
// odd length, high half at 252.
Waveform squareCycle(int length);
// Moves a sample toward the mid level: its distance from 128 scaled by volume / 10, cut
// toward 128, so a sample of 1 to 255 stays within 1 to 255.
uint8_t scaledSample(uint8_t sample, int volume);
