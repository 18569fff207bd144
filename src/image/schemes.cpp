#include "image/schemes.h"

#include <cctype>

#include "image/pageMap.h"
#include "run/console.h"

// For each size, the first row of that size is the default scheme. Six pairs differ only
// in bit 5 of the control byte (CV/2K, F8SC/F8, FA/FANR, F6SC/F6, E7/E7NR, F4SC/F4).
const Scheme schemeTable[schemeCount] = {
    // name    control  size   start page
    {"2K",     0xCA,    2048,  7},   // 0
    {"CV",     0xEA,    2048,  7},   // 1
    {"4K",     0xC8,    4096,  15},  // 2
    {"F8SC",   0xE6,    8192,  15},  // 3
    {"F8",     0xC6,    8192,  15},  // 4
    {"FE",     0xCC,    8192,  15},  // 5
    {"3F",     0xCE,    8192,  31},  // 6
    {"E0",     0xC1,    8192,  31},  // 7
    {"FANR",   0xC0,    8192,  15},  // 8
    {"FA",     0xE0,    12288, 15},  // 9
    {"F6SC",   0xE4,    16384, 15},  // 10
    {"F6",     0xC4,    16384, 15},  // 11
    {"E7",     0xE3,    16384, 63},  // 12
    {"E7NR",   0xC3,    16384, 63},  // 13
    {"F4SC",   0xE2,    32768, 15},  // 14
    {"F4",     0xC2,    32768, 15},  // 15
    {"MB",     0xC9,    65536, 15},  // 16
};

namespace {

// A 6144-byte image keeps its start address where a 6K program's reset vector is: the
// last page, at the top of its third 2K bank.
constexpr int nativeStartPage = 23;
// The control byte of a Supercharger load that carries none of its own.
constexpr uint8_t superchargerControl = 0x1D;
// ... and of a 2048-byte image that starts below 0xF800.
constexpr uint8_t superchargerLowControl = 0x09;

bool sameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    }
    return *a == *b;
}

}  // namespace

void setBankSwitchMode(const char* name, int32_t& bankSwitch) {
    for (int i = 0; i < schemeCount; ++i) {
        if (sameNameIgnoringCase(name, schemeTable[i].name)) {
            bankSwitch = i;
            return;
        }
    }
    fail(Stream::out, "Illegal bankswitch type!\n");
}

bool superchargerTakes(int32_t size) {
    return size == 2048 || size == 4096 || size == 6144 || size == 8448 || size == 32767;
}

bool isNativeLoadImage(int32_t size) { return size == 6144 || size == 8448 || size == 32767; }

void chooseScheme(ImageInfo& info, int32_t bankSwitch) {
    for (int i = 0; i < schemeCount; ++i) {
        if (schemeTable[i].fileSize != info.size) continue;
        if (bankSwitch < 0) {
            info.scheme = i;
        } else if (schemeTable[bankSwitch].fileSize == info.size) {
            info.scheme = bankSwitch;
        } else {
            fail(Stream::err, "Bankswitch scheme %s is not legal for a %dK ROM\n", schemeTable[bankSwitch].name,
                 info.size / 1024);
        }
        info.totalPages = schemeTable[info.scheme].fileSize / 256;
        return;
    }
    fail(Stream::err,
         "ERROR!  Source .bin file must be 2048, 4096, 6144, 8192, 8448, 12228, 16384, 32768, or 65536 bytes\n");
}

int startPageOf(const ImageInfo& info) {
    return info.scheme < 0 ? nativeStartPage : schemeTable[info.scheme].startPage;
}

void chooseControlByte(ImageInfo& info, const Parms& parms) {
    if (parms.controlByte != 0) {
        info.control = static_cast<uint8_t>(parms.controlByte);
    } else if (info.hasHeaderPage) {
        return;  // the load header page gave it
    } else if (parms.cartType == 's' || info.scheme < 0) {
        // A 6144-byte image is a Supercharger load for either device.
        info.control = superchargerControl;
        // Byte 253 is the high byte of the image's own start address.
        if (info.size == 2048 && getPage(startPageOf(info))[253] <= 0xF7) info.control = superchargerLowControl;
    } else {
        info.control = static_cast<uint8_t>(schemeTable[info.scheme].controlByte);
    }
}

void chooseStartAddress(ImageInfo& info, const Parms& parms) {
    if (parms.startSet) {
        info.startAddress = static_cast<uint16_t>(parms.startHi << 8 | parms.startLo);
    } else if (!info.hasHeaderPage) {
        const uint8_t* page = getPage(startPageOf(info));
        info.startAddress = static_cast<uint16_t>(page[253] << 8 | page[252]);
    }
}
