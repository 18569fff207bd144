// A decoded load back into an image that converts to the same load.
#pragma once

#include <cstdint>
#include <vector>

#include "decode/loadRecord.h"

struct DecodedImage {
    std::vector<uint8_t> bytes;
    bool loadImage = false;           // a native load image with its load header page
    std::vector<uint8_t> notSent;     // page&bank bytes of the pages left out, filled with blankFill
};

// What a page the load did not send is filled with.
constexpr uint8_t blankFill = 0x00;
// Image sizes a rebuilt cartridge image is rounded up to.
constexpr uint32_t cartridgeSizes[] = {2048, 4096, 8192, 12288, 16384, 32768, 65536};

// The load of a 2K or 4K image, all its pages where the converter puts them, becomes that
// image again. Another load of at most 24 pages becomes an 8448-byte load image: its pages in the order
// received, then the load header page. A larger one becomes the cartridge image its
// page&bank bytes place, each page at bank * 2048 + page * 256.
DecodedImage imageOf(const LoadRecord& load);
