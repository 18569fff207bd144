#include "image/pageMap.h"

#include <algorithm>

bool isBlankPage(const uint8_t* page) {
    return std::all_of(page + 1, page + 256, [&](uint8_t b) { return b == page[0]; });
}

//  page&bank byte:  bit 7 6 5 | 4 3 2 | 1 0
//                   bank 4..2 | page  | bank 1..0
// Page i goes to page i mod 8 of bank i div 8 plus the offset. The offset is non-zero
// only for images of at most 16 pages, so the sum never carries out of bits 1 and 0.
uint8_t pageAndBankByte(int pageIndex, int bankOffset) {
    return static_cast<uint8_t>(pageIndex / 32 * 32 + pageIndex % 8 * 4 + pageIndex / 8 % 4 + bankOffset);
}
