// The native load image and the page&bank byte: the one description of both that the
// analysis, the load stream and the decoder share.
//
//  load image (8448 bytes):  24 pages of 256 bytes | 8 unused pages | load header page
//                            offset 0               6144            8192
//  load header page:         start low, start high, control, page count, -, multiload,
//                            ..., from byte 16 the page&bank byte of each of the 24 pages
#pragma once

#include <cstdint>

constexpr int imagePageSize = 256;
constexpr int loadImagePages = 24;  // pages of data, and entries of the page list
constexpr int loadHeaderPage = 32;  // file offset 8192
constexpr int32_t loadImageSize = (loadHeaderPage + 1) * imagePageSize;
static_assert(loadImageSize == 8448);

// Byte offsets within the load header page.
constexpr int headerPageStartLow = 0, headerPageStartHigh = 1, headerPageControl = 2, headerPageCount = 3,
              headerPageMultiLoad = 5, headerPageList = 16;
static_assert(headerPageList + loadImagePages <= imagePageSize);

// Where the device puts a page: one of 8 pages of 256 bytes in one of 32 banks of 2K.
constexpr int pagesPerBank = 8;
constexpr int bankSize = pagesPerBank * imagePageSize;

//  page&bank byte:  bit 7 6 5 | 4 3 2 | 1 0
//                   bank 4..2 | page  | bank 1..0
constexpr uint8_t pageAndBankFor(int bank, int page) {
    return static_cast<uint8_t>((bank >> 2) << 5 | page << 2 | (bank & 3));
}
// The 2K bank (0 to 31) and the page within it (0 to 7) that a page&bank byte names.
constexpr int bankOf(uint8_t pageAndBank) { return (pageAndBank & 3) + 4 * (pageAndBank >> 5); }
constexpr int pageOf(uint8_t pageAndBank) { return (pageAndBank >> 2) & 7; }
static_assert(bankOf(pageAndBankFor(29, 6)) == 29 && pageOf(pageAndBankFor(29, 6)) == 6);
