// The bankswitch schemes the devices know: for each, the image size it applies to, the
// control byte a Cuttle Cart load carries for it, and the page that holds the start address.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

struct Scheme {
    std::string_view name;
    uint8_t controlByte;  // the Cuttle Cart control byte
    int32_t fileSize;     // the image size the scheme applies to
    int32_t startPage;    // the page whose bytes 252 and 253 hold the start address
};

// For each size the first row of that size is the default scheme. Six pairs differ only
// in bit 5 of the control byte (CV/2K, F8SC/F8, FA/FANR, F6SC/F6, E7/E7NR, F4SC/F4); the
// first of each pair has it set.
inline constexpr Scheme schemeTable[] = {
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

// The rows by index, in table order.
enum SchemeIndex : int {
    scheme2K, schemeCV, scheme4K, schemeF8SC, schemeF8, schemeFE, scheme3F, schemeE0, schemeFANR,
    schemeFA, schemeF6SC, schemeF6, schemeE7, schemeE7NR, schemeF4SC, schemeF4, schemeMB,
    schemeCount
};

constexpr bool rowIs(SchemeIndex index, std::string_view name) { return schemeTable[index].name == name; }
static_assert(std::size(schemeTable) == schemeCount, "one scheme index per row");
static_assert(rowIs(scheme2K, "2K") && rowIs(schemeCV, "CV") && rowIs(scheme4K, "4K") && rowIs(schemeF8SC, "F8SC") &&
              rowIs(schemeF8, "F8") && rowIs(schemeFE, "FE") && rowIs(scheme3F, "3F") && rowIs(schemeE0, "E0") &&
              rowIs(schemeFANR, "FANR") && rowIs(schemeFA, "FA") && rowIs(schemeF6SC, "F6SC") &&
              rowIs(schemeF6, "F6") && rowIs(schemeE7, "E7") && rowIs(schemeE7NR, "E7NR") &&
              rowIs(schemeF4SC, "F4SC") && rowIs(schemeF4, "F4") && rowIs(schemeMB, "MB"),
              "the scheme indexes follow the table");

// The scheme named (letter case ignored), if the table has it.
std::optional<int> schemeByName(const char* name);

// The name of an image's scheme: a table row, or, for a native load image (-1) with or
// without a load header page, "Supercharger".
constexpr std::string_view schemeNameOf(int scheme) { return scheme < 0 ? "Supercharger" : schemeTable[scheme].name; }
