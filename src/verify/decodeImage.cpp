/*
 * Turns the page records of a decoded load back into the bytes of an image, in one of three
 * shapes. imageOf tries the small image first, since the page count alone, which parts the other
 * two shapes, cannot tell it. The helpers rely on that choice without checking it again:
 * smallImageOf on the order of the records, loadImageOf on their number.
 */
#include "verify/decodeImage.h"

#include <algorithm>

#include "image/pageMap.h"
#include "image/schemes.h"

namespace {

constexpr size_t loadHeaderAt = static_cast<size_t>(loadHeaderPage) * pageSize;

size_t offsetOf(uint8_t pageAndBank) {
    return static_cast<size_t>(bankOf(pageAndBank)) * bankSize + static_cast<size_t>(pageOf(pageAndBank)) * pageSize;
}

// A load of the 8 or 16 pages of a 2K or 4K image, each where the converter puts it for
// either device, came from that image: it comes back as those bytes.
bool isSmallImageLoad(const LoadRecord& load) {
    size_t pages = load.data.size();
    if (pages != 8 && pages != 16) return false;
    int32_t size = static_cast<int32_t>(pages) * imagePageSize;
    for (char device : {'c', 's'}) {
        int offset = bankOffsetFor(size, device);
        bool placed = true;
        for (size_t i = 0; i < pages && placed; ++i) {
            // Record i must be page i of the image, so the right pages in another order do not
            // count.
            placed = load.pages[i].pageAndBank == pageAndBankByte(static_cast<int>(i), offset);
        }
        if (placed) return true;
    }
    return false;
}

DecodedImage smallImageOf(const LoadRecord& load) {
    DecodedImage image;
    for (const auto& page : load.data) image.bytes.insert(image.bytes.end(), page.begin(), page.end());
    return image;
}

DecodedImage loadImageOf(const LoadRecord& load) {
    DecodedImage image;
    image.loadImage = true;
    image.bytes.assign(static_cast<size_t>(loadImageSize), 0);
    for (size_t i = 0; i < load.data.size(); ++i) {
        std::copy(load.data[i].begin(), load.data[i].end(), image.bytes.begin() + static_cast<long>(i * pageSize));
        // The pages lie in the order of their records, so this list, at the same index, is what
        // keeps where each one goes.
        image.bytes[loadHeaderAt + headerPageList + i] = load.pages[i].pageAndBank;
    }
    uint8_t* header = &image.bytes[loadHeaderAt];
    header[headerPageStartLow] = load.header[startLowAt];
    header[headerPageStartHigh] = load.header[startHighAt];
    header[headerPageControl] = load.header[controlAt];
    header[headerPageCount] = static_cast<uint8_t>(load.data.size());
    header[headerPageMultiLoad] = load.header[multiLoadAt];
    return image;
}

// The size follows from the highest place used, not from the number of pages: if that is page 3 of
// bank 2, it ends at 5120, which rounds up to 6144, and the first size in the table that is no
// smaller is taken.
DecodedImage cartridgeImageOf(const LoadRecord& load) {
    size_t needed = 0;
    for (const PageRecord& page : load.pages) needed = std::max(needed, offsetOf(page.pageAndBank) + pageSize);
    needed = (needed + bankSize - 1) / bankSize * bankSize;  // the whole highest bank
    // Bank 31 is the highest a page&bank byte names, so 65536 bytes always hold the load.
    const uint32_t* size = std::lower_bound(std::begin(cartridgeSizes), std::end(cartridgeSizes), needed);
    DecodedImage image;
    image.bytes.assign(*size, blankFill);
    std::vector<bool> sent(image.bytes.size() / pageSize, false);
    for (size_t i = 0; i < load.data.size(); ++i) {
        size_t at = offsetOf(load.pages[i].pageAndBank);
        // When two records name the same place, the later one stays.
        std::copy(load.data[i].begin(), load.data[i].end(), image.bytes.begin() + static_cast<long>(at));
        sent[at / pageSize] = true;
    }
    for (size_t slot = 0; slot < sent.size(); ++slot) {
        if (sent[slot]) continue;
        // Slots count pages through all the banks: at 8 pages a bank, slot 19 is page 3 of bank 2.
        image.notSent.push_back(pageAndBankFor(static_cast<int>(slot / pagesPerBank), static_cast<int>(slot % pagesPerBank)));
    }
    return image;
}

}  // namespace

DecodedImage imageOf(const LoadRecord& load) {
    if (isSmallImageLoad(load)) return smallImageOf(load);
    return load.data.size() <= static_cast<size_t>(loadImagePages) ? loadImageOf(load) : cartridgeImageOf(load);
}
