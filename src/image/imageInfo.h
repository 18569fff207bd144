// What the analysis of one image learns: everything its load needs, filled anew for
// every image.
#pragma once

#include <array>
#include <cstdint>

#include "image/loadImage.h"

constexpr int32_t maxImageSize = 65536;

// An image as read: its bytes (at most maxImageSize of them) and the file's whole length.
struct ImageBytes {
    const uint8_t* data;
    int32_t size;
};

struct ImageInfo {
    int32_t size = 0;             // the image's length in bytes
    int scheme = -1;              // scheme index of a table image, -1 for a native load image
    bool hasHeaderPage = false;   // a native load image whose load header page was read
    int totalPages = 0;           // pages that take part in the load, 0 to 256
    int nonBlankPages = 0;        // of those, the pages that hold data: the pacing counts them
    int sentPages = 0;            // pages actually sent, 0 to 256
    bool blankPagesSent = false;  // blank pages are sent like the others
    std::array<bool, 256> blank{};  // page p is blank: all its 256 bytes alike
    std::array<uint8_t, loadImagePages> pageList{};  // page&bank bytes from the load header page
    int bankOffset = 0;           // bank of the image's first page, for images without a page list
    uint8_t control = 0;          // control byte of the header record
    uint16_t startAddress = 0;    // where the device starts the loaded program
    uint8_t multiLoad = 0;        // multiload byte of the header record
    const char* title = nullptr;  // a known image's title
    bool forcesBlankPages = false;  // an MB image: blank pages are sent from now on
};
