// Images whose scheme their size does not settle, known by the CRC of their bytes, each
// with the scheme it selects. Within a size the lists are tried in table order and a
// later match replaces an earlier one.
#pragma once

#include <cstdint>

#include "image/schemeTable.h"

struct KnownImage {
    uint32_t crc;
    const char* title;
};

struct KnownImageList {
    int32_t size;         // the image size the list belongs to
    SchemeIndex scheme;   // what a match selects
    const KnownImage* entries;
    int count;
};

extern const KnownImageList knownImageLists[6];
