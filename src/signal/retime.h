// The signal drawn at an output rate other than the waveforms' own, every bit keeping its
// duration in time: the output follows the exact timeline of the waveforms' rate, each
// waveform owning the output samples from the one nearest to its start to the one before
// the one nearest to its end, so that the play time never drifts.
//
// A square edge that falls between two output samples is drawn as a ramp two samples wide
// centred on its exact time: the two samples either side of it then lie on one straight
// line through the mid level at that time, so the sample values carry the edge's time to
// a fraction of a sample, and the ramp's spectrum is null at the output's Nyquist
// frequency. When the output rate is an even multiple of the waveforms' own, every edge
// falls on the border of two output samples and is drawn as the step it is.
//
//  output sample:    k-2    k-1  |  k     k+1
//  level:             H     3/4  |  1/4    L      (an edge at the border of k-1 and k)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "signal/outputForm.h"
#include "signal/waveforms.h"

struct Rates {
    uint64_t source = 44100;  // the rate the waveforms are drawn for
    uint64_t output = 48000;
};

// The output sample nearest to where the timeline stands `halves` half source samples in:
// halves * output / (2 * source), rounded half up. Half samples place the middle of a
// square cycle of odd length.
inline uint64_t outputAt(const Rates& rates, uint64_t halves) {
    return (halves * rates.output + rates.source) / (2 * rates.source);
}

// Draws the waveform as it falls `start` source samples into the file, in frames at `out`;
// returns the end of what it wrote.
uint8_t* drawAt(const Rates& rates, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out);

// The two grids of samples meet again every `period` source samples (147 between 44100
// and 48000 Hz), so a waveform is drawn the same wherever it starts at the same place
// within the period: each is drawn once for every such place and then only copied.
// Drawings of several values (the two bits, the sixteen nibbles) stand value by value
// within a place.
struct PhaseDrawings {
    std::vector<uint8_t> bytes;     // the drawing of value v at place p begins at (p * values + v) * stride
    std::vector<uint16_t> lengths;  // and is this many bytes long
    size_t stride = 0;              // bytes copied for each drawing: a power of two, at least the longest
    // How far each value's drawing moves the timeline on within the period: the place it
    // ends at is found by an addition, not by a load that the next drawing would wait for.
    std::vector<uint32_t> advances;
};

// Four bits drawn as one: the drawing of nibble n starting at place p is entry p * 16 + n,
// so that a byte is two copies where it would be eight. Made only while a nibble's
// drawing is short, which keeps the table within a few hundred kilobytes.
constexpr size_t longestNibbleStride = 256;

struct Retimer {
    Rates rates;
    uint32_t period = 1;
    uint32_t place = 0;  // where the timeline stands within the period
    PhaseDrawings bits;     // value 0 the zero bit, 1 the one bit
    PhaseDrawings nibbles;  // empty where a nibble's drawing is too long
    PhaseDrawings clearingCycle;
};

Retimer prepareRetimer(const Rates& rates, const Waveforms& waves, const FrameTable& frames);
// The most bytes `count` stream bytes can take at `out`, the last copy's spare bytes
// included.
size_t retimedRoom(const Retimer& retimer, size_t count);
// Draws each stream byte as its eight bit waveforms, most significant bit first; returns
// the bytes written.
size_t drawRetimedBytes(Retimer& retimer, const uint8_t* bytes, size_t count, uint8_t* out);
// Draws one clearing-tone cycle; returns the bytes written.
size_t drawRetimedCycle(Retimer& retimer, uint8_t* out);
