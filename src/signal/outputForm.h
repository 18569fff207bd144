// The form of the audio behind the WAV header: how each 8-bit level of the mono signal
// becomes the bytes of one frame (polarity, channels, sample width), and the layout the
// header names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "signal/sampleSink.h"
#include "signal/signalChoices.h"

//  frame of level s:  u8 mono     L
//                     u8 stereo   L R
//                     s16 mono    L.lo L.hi
//                     s16 stereo  L.lo L.hi R.lo R.hi
//  L = s, or 256 - s with --invert; R = 128, L, or 256 - L by --stereo;
//  s16 holds (v - 128) * 32767 / 127, the quotient cut toward 0, so 128 is 0 and 1..255
//  spans -32767..32767.
struct FrameTable {
    std::array<std::array<uint8_t, 4>, 256> frames{};  // the frame of each level
    size_t size = 1;                                   // bytes per frame
};

FrameTable frameTableFor(const SignalChoices& choices);
// What the WAV header says of the output the choices make.
OutputFormat outputFormatFor(const SignalChoices& choices);

// Writes the frames of `count` levels at `out`; returns the end of what it wrote.
inline uint8_t* putFrames(const FrameTable& table, const uint8_t* levels, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i, out += table.size) {
        for (size_t b = 0; b < table.size; ++b) out[b] = table.frames[levels[i]][b];
    }
    return out;
}
