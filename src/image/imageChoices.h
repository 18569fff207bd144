// What the command line decides for every image of a run: the device, and the header
// values given in place of those the image's analysis finds.
#pragma once

#include <cstdint>

struct ImageChoices {
    char cartType = 'c';         // 's' Supercharger, 'c' Cuttle Cart
    int32_t bankSwitch = -1;     // scheme index chosen with -b, -1: not given
    int32_t controlByte = 0;     // control byte for every image, 0: not given
    int32_t startSet = 0;        // startHi and startLo were given
    uint8_t startHi = 0;         // start address high byte, read only when startSet is 1
    uint8_t startLo = 0;         // start address low byte
    int32_t multiLoadSet = 0;    // multiLoadByte was given
    int32_t multiLoadByte = 0;   // multiload byte; its low 8 bits are sent
};
