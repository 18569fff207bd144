// The bit waveforms that carry the load stream, the clearing tone, and the byte sink
// through which every stream byte reaches the output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "options/parms.h"

// A string of samples; 128 is the mid level and no sample is ever 0.
struct Waveform {
    std::array<uint8_t, 120> samples{};
    int length = 0;
};

extern Waveform zeroBit;      // drawn for every 0 bit
extern Waveform oneBit;       // drawn for every 1 bit
extern Waveform clearingRow;  // one cycle of the clearing tone

// Chooses the waveforms for the run from speed, rate, custom lengths and volume.
void prepareWaveforms(const Parms& parms);
// A square cycle of the given length (1 to 80): low half at 6, a 128 in the middle of an
// odd length, high half at 252.
void createSineWave(Waveform& wave, int length);
// Moves a sample toward the mid level: its distance from 128 scaled by volume / 10.
uint8_t setVolume(uint8_t sample, int volume);
// Sends stream bytes: each as eight bit waveforms, most significant bit first, or, in raw
// output, as the byte itself.
void processBytes(const uint8_t* bytes, size_t count, int raw);
// Writes the clearing tone that opens every output file, raw output included.
void putClearingTone(const Parms& parms);
