// The 44-byte RIFF/WAVE header of an 8-bit mono PCM file, and its two length fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr size_t wavHeaderSize = 44;

// The header for the sample rate, its length fields filled for dataBytes of samples.
std::array<uint8_t, wavHeaderSize> wavHeader(int32_t sampleRate, uint64_t dataBytes);

struct LengthField {
    size_t offset;
    std::array<uint8_t, 4> bytes;  // little-endian
};
// The data size, then the RIFF size, as patched into a finished file.
std::array<LengthField, 2> lengthFields(uint64_t dataBytes);
