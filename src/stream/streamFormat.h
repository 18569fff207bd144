// The load stream's fixed bytes and record layouts: what the writer sends and the
// verifier expects, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/loadImage.h"

constexpr uint8_t toneByte = 0x55;   // the tones: bits 0 1 0 1 0 1 0 1, four of each length
constexpr uint8_t syncByte = 0x54;   // ends a header tone; the header record follows
constexpr uint8_t recordSum = 0x55;  // the bytes of every record add up to this, modulo 256

// The header record, in the order sent.
constexpr size_t headerRecordSize = 8;
constexpr size_t startLowAt = 0, startHighAt = 1, controlAt = 2, pageCountAt = 3, headerChecksumAt = 4,
                 multiLoadAt = 5, pacingLowAt = 6, pacingHighAt = 7;

// A page record: where the page goes, its checksum, then its bytes.
constexpr size_t pageSize = imagePageSize;
constexpr size_t pageRecordSize = 2 + pageSize;
constexpr size_t pageAndBankAt = 0, pageChecksumAt = 1, pageDataAt = 2;

// The byte that makes `sum` plus itself add up to recordSum.
constexpr uint8_t checksumFor(uint8_t sum) { return static_cast<uint8_t>(recordSum - sum); }

// The two pacing bytes of a header record, for an image with this many pages of data:
// as a 16-bit number, low byte first, 256 + 256 * pages / 21.
struct Pacing {
    uint8_t low;
    uint8_t high;
};
constexpr Pacing pacingFor(int nonBlankPages) {
    return {static_cast<uint8_t>(nonBlankPages * 256 / 21), static_cast<uint8_t>(nonBlankPages / 21 + 1)};
}

// Stream bytes per second of tone: the byte 0x55 takes exactly 4 * (zero + one) samples.
constexpr int bytesPerSecondFor(int sampleRate, int zeroLength, int oneLength) {
    return sampleRate / (zeroLength + oneLength) / 4;
}
