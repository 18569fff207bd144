/*
 * Computes both checksums a byte at a time, one table lookup standing in for eight single-bit
 * steps.
 */
#include "image/crc.h"

uint32_t imageCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ crcTable[(crc ^ data[i]) & 0xFF];
    return crc;
}

namespace {

constexpr std::array<uint32_t, 256> crc32Table = makeCrcTable(0xEDB88320);

}  // namespace

uint32_t fileCrc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ crc32Table[(crc ^ data[i]) & 0xFF];
    // Empty input gives 0, as the inversion cancels the initial value.
    return ~crc;
}
