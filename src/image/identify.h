// Known-image identification: the image CRC, the RAM-variant test and the known-image lists
// refine the scheme that the size gave.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/imageInfo.h"
#include "image/knownImages.h"
#include "options/parms.h"

extern uint32_t crc;                     // the CRC of the current image
extern std::array<uint32_t, 256> crctab; // its lookup table

// Folds the 8 bits of data into accum, least significant bit first.
uint32_t crcrevhware(uint32_t data, uint32_t poly, uint32_t accum);
void init_crc();
void ucrc(uint8_t byte);
// The reflected CRC with polynomial 0xA0000001, initial value 0, no final inversion.
uint32_t imageCrc(const uint8_t* data, size_t size);
// The index of the entry that holds crc, or -1.
int Lookup(const KnownImageList& list);
// Refines info.scheme, prints a known image's title and forces the blank pages of an MB image.
void identifyImage(ImageInfo& info, Parms& parms);
