// The bankswitch schemes the devices know, and what follows from them for an image:
// whether its size is taken, its scheme and page total, its control byte and start address.
#pragma once

#include <cstdint>

#include "image/imageInfo.h"
#include "options/parms.h"

struct Scheme {
    const char* name;
    int32_t controlByte;  // the Cuttle Cart control byte; only its low 8 bits are sent
    int32_t fileSize;     // the image size the scheme applies to
    int32_t startPage;    // the page whose bytes 252 and 253 hold the start address
};

constexpr int schemeCount = 17;
extern const Scheme schemeTable[schemeCount];

// Scheme indexes named by identification.
enum SchemeIndex : int {
    scheme2K = 0, schemeCV = 1, scheme4K = 2, schemeF8SC = 3, schemeF8 = 4, schemeFE = 5, scheme3F = 6,
    schemeE0 = 7, schemeFANR = 8, schemeFA = 9, schemeF6SC = 10, schemeF6 = 11, schemeE7 = 12,
    schemeE7NR = 13, schemeF4SC = 14, schemeF4 = 15, schemeMB = 16,
};

// Stores the index of the scheme named (letter case ignored) or ends the run.
void setBankSwitchMode(const char* name, int32_t& bankSwitch);
// Whether the Supercharger takes an image of this size.
bool superchargerTakes(int32_t size);
// Whether an image of this size is already laid out as a Supercharger load.
bool isNativeLoadImage(int32_t size);
// Sets scheme and totalPages of a table image from its size and the -b choice, or ends the run.
void chooseScheme(ImageInfo& info, int32_t bankSwitch);
void chooseControlByte(ImageInfo& info, const Parms& parms);
void chooseStartAddress(ImageInfo& info, const Parms& parms);
// The page an image without a load header page keeps its start address in.
int startPageOf(const ImageInfo& info);
