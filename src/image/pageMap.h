// The image as 256-byte pages: which are blank, where each goes, and the load header page
// that native load images of 8448 and 32767 bytes carry.
#pragma once

#include <cstdint>

#include "image/imageInfo.h"
#include "image/loadImage.h"

// Page `page` of the image: the 256 bytes at offset page * 256.
inline const uint8_t* pageAt(ImageBytes image, int page) { return image.data + static_cast<long>(page) * imagePageSize; }

// A page is blank when its 256 bytes all have the same value.
bool isBlankPage(const uint8_t* page);

// Where the device puts page pageIndex of an image that has no load header page.
uint8_t pageAndBankByte(int pageIndex, int bankOffset);

// The page&bank byte that goes with page pageIndex of the analysed image.
inline uint8_t placementOf(const ImageInfo& info, int pageIndex) {
    return info.hasHeaderPage ? info.pageList[pageIndex] : pageAndBankByte(pageIndex, info.bankOffset);
}

// Whether page pageIndex goes into the load.
inline bool isSent(const ImageInfo& info, int pageIndex) { return !info.blank[pageIndex] || info.blankPagesSent; }
