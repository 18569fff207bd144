// The image as 256-byte pages: which take part in a load, which are blank and left out,
// and the native load images that carry their own load header page.
#pragma once

#include <array>
#include <cstdint>

#include "image/imageInfo.h"
#include "options/parms.h"

constexpr int32_t maxImageSize = 65536;
constexpr int pageListSize = 24;

extern std::array<uint8_t, maxImageSize> fileBuffer;  // the current image
extern std::array<uint8_t, 256> buffer;               // the page last read by getPage
extern std::array<uint8_t, 256> emptyPage;            // 1 for each blank page of the image
extern std::array<uint8_t, pageListSize> pageList;    // page&bank bytes from a load header page

// Reads page `page` of the current image into buffer and returns it.
const uint8_t* getPage(int page);
// Sets the page total of a 6144-, 8448- or 32767-byte image and takes the header values
// of the load header page that the latter two carry. Ends the run on a header page that
// names more pages than its page list holds.
void prepareNativeImage(ImageInfo& info, const Parms& parms, const char* imageName);
// Marks the blank pages (all 256 bytes alike) and counts the others into sentPages.
void scanBlankPages(ImageInfo& info);
