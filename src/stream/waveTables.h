// The built-in sample tables: bit waveforms by speed and rate, and the clearing-tone cycles.
// Rows are zero-padded; a sample is never 0, so a row's length is its count of non-zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// [speed 0..4][rate flag: 0 = 22050 Hz, 1 = 44100 Hz]
extern const uint8_t zeroBitList[5][2][80];
extern const uint8_t oneBitList[5][2][81];
// [rate flag]: one sine cycle, rising first
extern const uint8_t clearingTone[2][120];

// The rate the bit waveforms and the clearing tone are drawn for: 44100 Hz, or 22050 Hz
// for the half-rate ones (-k).
constexpr int32_t waveRate(bool halfRate) { return halfRate ? 22050 : 44100; }

template <size_t N>
size_t rowLength(const uint8_t (&row)[N]) {
    size_t length = 0;
    while (length < N && row[length] != 0) ++length;
    return length;
}
