// Images whose scheme their size does not settle, known by the CRC of their bytes.
#pragma once

#include <cstdint>

struct KnownImage {
    uint32_t crc;
    const char* title;
};

struct KnownImageList {
    const KnownImage* entries;
    int count;
};

// Each list belongs to one scheme: BS_1 CV, BS_3 E0, BS_4 3F, BS_5 FE, BS_6 F6SC, BS_7 E7.
extern const KnownImageList BS_1, BS_3, BS_4, BS_5, BS_6, BS_7;
