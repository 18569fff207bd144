#include "image/schemes.h"

#include <algorithm>
#include <iterator>

#include "image/pageMap.h"
#include "image/schemeTable.h"

namespace {

// A 6144-byte image keeps its start address where a 6K program's reset vector is: the
// last page, at the top of its third 2K bank.
constexpr int nativeStartPage = 23;
// The control byte of a Supercharger load that carries none of its own...
constexpr uint8_t superchargerControl = 0x1D;
// ... and of a 2048-byte image that starts below 0xF800.
constexpr uint8_t superchargerLowControl = 0x09;

int startPageOf(const ImageInfo& info) {
    return info.scheme < 0 ? nativeStartPage : schemeTable[info.scheme].startPage;
}

}  // namespace

namespace {

constexpr int32_t superchargerSizes[] = {2048, 4096, 6144, 8448, 32767};

}  // namespace

bool superchargerTakes(int32_t size) {
    return std::find(std::begin(superchargerSizes), std::end(superchargerSizes), size) != std::end(superchargerSizes);
}

bool cuttleCartTakes(int32_t size) { return isNativeLoadImage(size) || defaultSchemeOf(size).has_value(); }

std::string superchargerRefusalHint(const std::string& name, int32_t size) {
    std::string sizes;
    for (size_t i = 0; i < std::size(superchargerSizes); ++i) {
        sizes += (i == 0 ? "" : i + 1 == std::size(superchargerSizes) ? " or " : ", ") + std::to_string(superchargerSizes[i]);
    }
    return name + " is " + std::to_string(size) + " bytes; the Supercharger takes " + sizes + " bytes";
}

bool isNativeLoadImage(int32_t size) { return size == 6144 || size == loadImageSize || size == 32767; }

std::optional<int> defaultSchemeOf(int32_t size) {
    for (int i = 0; i < schemeCount; ++i) {
        if (schemeTable[i].fileSize == size) return i;
    }
    return std::nullopt;
}

int bankOffsetFor(int32_t size, char cartType) {
    if (cartType != 's') return 0;
    if (size == 2048) return 2;
    if (size == 4096) return 1;
    return 0;
}

uint8_t controlByteFor(const ImageInfo& info, ImageBytes image, const ImageChoices& choices) {
    if (choices.controlByte != 0) return static_cast<uint8_t>(choices.controlByte);
    if (info.hasHeaderPage) return info.control;  // the load header page gave it
    if (choices.cartType == 's' || info.scheme < 0) {
        // A 6144-byte image is a Supercharger load for either device. Byte 253 of the
        // start page is the high byte of the image's own start address, whatever -s says.
        bool startsLow = info.size == 2048 && pageAt(image, startPageOf(info))[253] <= 0xF7;
        return startsLow ? superchargerLowControl : superchargerControl;
    }
    return schemeTable[info.scheme].controlByte;
}

uint16_t startAddressFor(const ImageInfo& info, ImageBytes image, const ImageChoices& choices) {
    if (choices.startSet) return static_cast<uint16_t>(choices.startHi << 8 | choices.startLo);
    if (info.hasHeaderPage) return info.startAddress;  // the load header page gave it
    const uint8_t* page = pageAt(image, startPageOf(info));
    return static_cast<uint16_t>(page[253] << 8 | page[252]);
}
