#include "image/crc.h"

uint32_t imageCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc >> 8) ^ crcTable[(crc ^ data[i]) & 0xFF];
    return crc;
}
