#include "verify/decodeImage.h"

#include <algorithm>

namespace {

// The native load image: 24 pages of 256 bytes, then the load header page.
constexpr size_t loadImagePages = 24;
constexpr size_t loadHeaderAt = 8192;
constexpr size_t loadImageSize = loadHeaderAt + pageSize;
// Byte offsets within the load header page.
constexpr size_t headerStartLow = 0, headerStartHigh = 1, headerControl = 2, headerPageCount = 3,
                 headerMultiLoad = 5, headerPageList = 16;
constexpr size_t bankSize = 2048;

size_t offsetOf(uint8_t pageAndBank) {
    return static_cast<size_t>(bankOf(pageAndBank)) * bankSize + static_cast<size_t>(pageOf(pageAndBank)) * pageSize;
}

DecodedImage loadImageOf(const LoadRecord& load) {
    DecodedImage image;
    image.loadImage = true;
    image.bytes.assign(loadImageSize, 0);
    for (size_t i = 0; i < load.data.size(); ++i) {
        std::copy(load.data[i].begin(), load.data[i].end(), image.bytes.begin() + static_cast<long>(i * pageSize));
        image.bytes[loadHeaderAt + headerPageList + i] = load.pages[i].pageAndBank;
    }
    uint8_t* header = &image.bytes[loadHeaderAt];
    header[headerStartLow] = load.header[startLowAt];
    header[headerStartHigh] = load.header[startHighAt];
    header[headerControl] = load.header[controlAt];
    header[headerPageCount] = static_cast<uint8_t>(load.data.size());
    header[headerMultiLoad] = load.header[multiLoadAt];
    return image;
}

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
        std::copy(load.data[i].begin(), load.data[i].end(), image.bytes.begin() + static_cast<long>(at));
        sent[at / pageSize] = true;
    }
    for (size_t slot = 0; slot < sent.size(); ++slot) {
        if (sent[slot]) continue;
        // The page&bank byte of slot bank * 8 + page.
        int bank = static_cast<int>(slot / 8), page = static_cast<int>(slot % 8);
        image.notSent.push_back(static_cast<uint8_t>((bank >> 2) << 5 | page << 2 | (bank & 3)));
    }
    return image;
}

}  // namespace

DecodedImage imageOf(const LoadRecord& load) {
    return load.data.size() <= loadImagePages ? loadImageOf(load) : cartridgeImageOf(load);
}
