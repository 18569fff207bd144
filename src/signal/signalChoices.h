// What the command line decides for the signal of every output: the bit waveforms, the
// tones, and the form of the samples.
#pragma once

#include <cstdint>
#include <optional>

#include "stream/stereo.h"
#include "stream/waveTables.h"

enum class SampleFormat { u8, s16 };

struct SignalChoices {
    int speed = 1;                    // 0 to 4, selects the bit waveforms
    bool halfRate = false;            // the waveforms drawn for 22050 Hz, not 44100 Hz
    std::optional<int> zeroLength;    // a square zero bit of this many samples, not the table's
    std::optional<int> oneLength;     // a square one bit of this many samples
    std::optional<int> volume;        // 1 to 10: every sample moved toward the mid level
    float headerSeconds = 1.0f;       // the header tone before each load
    float clearingSeconds = 0.1f;     // the clearing tone that opens each output
    bool raw = false;                 // the stream bytes themselves in place of audio
    Stereo stereo = Stereo::off;      // the right channel of a two-channel output
    bool invert = false;              // every sample s becomes 256 - s
    int32_t outputRate = 44100;       // the rate of the samples written
    SampleFormat sampleFormat = SampleFormat::u8;
};

inline int bitsPerSample(SampleFormat format) { return format == SampleFormat::u8 ? 8 : 16; }
