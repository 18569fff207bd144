// The bit waveforms that carry the load stream and the clearing-tone cycle, chosen once
// for the run from speed, rate, custom lengths and volume.
#pragma once

#include <array>
#include <cstdint>

#include "signal/signalChoices.h"

// What a waveform's samples are, for drawing it again at another sample rate.
enum class Shape {
    square,           // the low level for the first half, the high level for the second,
                      // a mid-level sample between them in a cycle of odd length
    sineFallingFirst, // a sampled sine cycle that starts downward: the speed-0 bits at 44100 Hz
    sineRisingFirst,  // a sampled sine cycle that starts upward: the clearing tone
};

// A string of samples; 128 is the mid level and no sample is ever 0.
struct Waveform {
    std::array<uint8_t, 120> samples{};
    int length = 0;
    Shape shape = Shape::square;
    int volume = 10;  // the volume its samples are scaled by
};

struct Waveforms {
    Waveform zeroBit;        // drawn for every 0 bit
    Waveform oneBit;         // drawn for every 1 bit
    Waveform clearingCycle;  // one cycle of the clearing tone
};

Waveforms prepareWaveforms(const SignalChoices& choices);
// A square cycle of the given length (1 to 80): low half at 6, a 128 in the middle of an
// odd length, high half at 252.
Waveform squareCycle(int length);
// Moves a sample toward the mid level: its distance from 128 scaled by volume / 10, cut
// toward 128, so a sample of 1 to 255 stays within 1 to 255.
uint8_t scaledSample(uint8_t sample, int volume);
// The level of a sine cycle `phase` of the way through it (0 at its start, 1 at its end),
// by the formula of the table rows: floor(128 -/+ 125 sin(2 pi phase)), before any volume.
uint8_t sineLevel(Shape shape, double phase);
