// The image CRC that known images are looked up by: 32 bits, reflected (least significant
// bit first), polynomial 0xA0000001 in reflected order (0x80000005 in normal order, not
// the common CRC-32's), initial value 0, no final inversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint32_t crcPolynomial = 0xA0000001;

// The remainder after folding the 8 bits of `byte` into `remainder`, least significant
// bit first.
constexpr uint32_t foldByteBitwise(uint8_t byte, uint32_t polynomial, uint32_t remainder) {
    uint32_t data = byte;
    for (int i = 0; i < 8; ++i) {
        remainder = ((data ^ remainder) & 1) ? (remainder >> 1) ^ polynomial : remainder >> 1;
        data >>= 1;
    }
    return remainder;
}

constexpr std::array<uint32_t, 256> makeCrcTable(uint32_t polynomial = crcPolynomial) {
    std::array<uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = foldByteBitwise(static_cast<uint8_t>(i), polynomial, 0);
    return table;
}

inline constexpr std::array<uint32_t, 256> crcTable = makeCrcTable();

uint32_t imageCrc(const uint8_t* data, size_t size);

// The common CRC-32 that file lists and checksum tools give (reflected polynomial
// 0xEDB88320, initial value and final inversion all ones): how a report names a file.
uint32_t fileCrc32(const uint8_t* data, size_t size);
