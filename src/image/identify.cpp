#include "image/identify.h"

#include "image/crc.h"
#include "image/knownImages.h"
#include "image/schemeTable.h"

namespace {

// A RAM variant (SC) keeps the first 256 bytes of every 4K bank alike, all equal to the
// image's very first byte; any other byte there marks the plain scheme.
bool isPlainVariant(ImageBytes image) {
    for (int32_t bank = 0; bank < image.size; bank += 4096) {
        for (int i = 0; i < 256; ++i) {
            if (image.data[bank + i] != image.data[0]) return true;
        }
    }
    return false;
}

// The plain twin of the RAM variant that is a size's default, for the sizes tested.
std::optional<SchemeIndex> plainTwinOf(int32_t size) {
    switch (size) {
        case 8192: return schemeF8;
        case 16384: return schemeF6;
        case 32768: return schemeF4;
        default: return std::nullopt;
    }
}

}  // namespace

Identification identifyImage(ImageBytes image, int scheme) {
    Identification found{scheme};
    if (auto plain = plainTwinOf(image.size); plain && isPlainVariant(image)) found.scheme = *plain;
    // The CRC is worked out only for a size that has a list to look it up in.
    std::optional<uint32_t> crc;
    // A later list that matches replaces the scheme of an earlier one.
    for (const KnownImageList& list : knownImageLists) {
        if (list.size != image.size) continue;
        if (!crc) crc = imageCrc(image.data, static_cast<size_t>(image.size));
        for (int i = 0; i < list.count; ++i) {
            if (list.entries[i].crc != *crc) continue;
            found.scheme = list.scheme;
            found.title = list.entries[i].title;
        }
    }
    found.forcesBlankPages = found.scheme == schemeMB;
    return found;
}
