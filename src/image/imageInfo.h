// What the analysis of one image learns, filled anew for every image.
#pragma once

#include <cstdint>

struct ImageInfo {
    int32_t size = 0;           // the image's length in bytes
    int scheme = -1;            // scheme index of a table image, -1 for a native load image
    bool hasHeaderPage = false; // a native load image whose load header page was read
    int totalPages = 0;         // pages that take part in the load, 0 to 256
    int sentPages = 0;          // pages actually sent, 0 to 256
    uint8_t control = 0;        // control byte of the header record
    uint16_t startAddress = 0;  // where the device starts the loaded program
    uint8_t multiLoad = 0;      // multiload byte of the header record
};
