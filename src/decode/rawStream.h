// The program's own raw output (-r): clearing-tone samples, then one byte per stream byte.
// A run of tone bytes then the sync byte starts a load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/recordReader.h"

struct RawDecoder {
    RecordReader records;
    bool reading = false;  // inside a load
    uint64_t toneBytes = 0;  // tone bytes just before this one
    uint64_t offset = 0;     // of the next byte in the file
    // The stream begins with the clearing tone, one cycle again and again: its first bytes,
    // and whether all so far repeat a cycle of either rate's length ([rate flag]).
    std::array<uint8_t, 120> firstBytes{};
    std::array<bool, 2> clearing{true, true};
    std::vector<LoadRecord> loads;
};

RawDecoder makeRawDecoder(bool keepData);
void decodeStreamBytes(RawDecoder& decoder, const uint8_t* bytes, size_t count);
// Ends the input: a load still being read is kept as cut short.
void finishStream(RawDecoder& decoder);
