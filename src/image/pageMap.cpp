#include "image/pageMap.h"

#include <algorithm>

bool isBlankPage(const uint8_t* page) {
    return std::all_of(page + 1, page + 256, [&](uint8_t b) { return b == page[0]; });
}

// Page i goes to page i mod 8 of bank i div 8 plus the offset. The offset is non-zero
// only for images of at most 16 pages, so it never carries into the bank's high bits.
uint8_t pageAndBankByte(int pageIndex, int bankOffset) {
    return pageAndBankFor(pageIndex / pagesPerBank + bankOffset, pageIndex % pagesPerBank);
}
