// What the command line decides for every image of a run: the device, and the header
// values given in place of those the image's analysis finds.
#pragma once

#include <cstdint>
#include <optional>

struct ImageChoices {
    char cartType = 'c';         // 's' Supercharger, 'c' Cuttle Cart
    std::optional<int32_t> bankSwitch;  // scheme index chosen with -b
    int32_t controlByte = 0;     // control byte for every image, 0: not given (so -c00 too)
    bool startSet = false;       // startHi and startLo were given
    uint8_t startHi = 0;         // start address high byte, read only when startSet
    uint8_t startLo = 0;         // start address low byte
    bool multiLoadSet = false;   // multiLoadByte was given
    int32_t multiLoadByte = 0;   // multiload byte; its low 8 bits are sent
};
