// The signal drawn at an output rate above the waveforms' own, every bit keeping its
// duration in time: the output follows the exact timeline of the waveforms' rate, so that
// no edge is more than half an output sample off and the error never adds up.
#pragma once

#include <cstdint>

#include "signal/outputForm.h"
#include "signal/waveforms.h"

struct Timeline {
    uint64_t sourceRate = 44100;  // the rate the waveforms are drawn for
    uint64_t outputRate = 48000;
    uint64_t source = 0;          // samples at the source rate drawn since the file began
};

// The output sample nearest to where the timeline stands `halves` half source samples in:
// halves * outputRate / (2 * sourceRate), rounded half up. Half samples place the middle
// of a square cycle of odd length.
inline uint64_t outputAt(const Timeline& line, uint64_t halves) {
    return (halves * line.outputRate + line.sourceRate) / (2 * line.sourceRate);
}

// The most output samples `sourceSamples` at the source rate can become.
uint64_t mostOutputSamples(const Timeline& line, uint64_t sourceSamples);

// Draws the waveform as the next stretch of the timeline, in frames at `out`; returns the
// end of what it wrote.
uint8_t* drawRetimed(Timeline& line, const Waveform& wave, const FrameTable& frames, uint8_t* out);
