#include "image/pageMap.h"

#include <algorithm>
#include <cstring>

#include "run/console.h"

std::array<uint8_t, maxImageSize> fileBuffer;
std::array<uint8_t, 256> buffer;
std::array<uint8_t, 256> emptyPage;
std::array<uint8_t, pageListSize> pageList;

namespace {

constexpr int nativePages = 24;
constexpr int loadHeaderPage = 32;  // file offset 8192

// Byte offsets within the load header page.
constexpr int headerStartLow = 0, headerStartHigh = 1, headerControl = 2, headerPageCount = 3,
              headerMultiLoad = 5, headerPageList = 16;

}  // namespace

// Every image of a table size holds its pages whole, and a native one its first 33, so a
// page of the load never reaches past the image read into fileBuffer.
const uint8_t* getPage(int page) {
    std::memcpy(buffer.data(), &fileBuffer[static_cast<size_t>(page) * 256], 256);
    return buffer.data();
}

void prepareNativeImage(ImageInfo& info, const Parms& parms, const char* imageName) {
    info.totalPages = nativePages;
    if (info.size < 8448) return;  // a 6144-byte image carries no load header page
    const uint8_t* header = getPage(loadHeaderPage);
    if (header[headerPageCount] > pageListSize) {
        fail(Stream::out, "ERROR: the load header page of %s names %d pages, more than the %d it can place\n",
             imageName, header[headerPageCount], pageListSize);
    }
    if (!parms.startSet) info.startAddress = static_cast<uint16_t>(header[headerStartHigh] << 8 | header[headerStartLow]);
    if (parms.controlByte == 0) info.control = header[headerControl];
    info.totalPages = header[headerPageCount];
    info.hasHeaderPage = true;
    std::copy_n(header + headerPageList, pageListSize, pageList.begin());
    info.multiLoad = header[headerMultiLoad];
}

void scanBlankPages(ImageInfo& info) {
    info.sentPages = 0;
    for (int page = 0; page < info.totalPages; ++page) {
        const uint8_t* bytes = &fileBuffer[static_cast<size_t>(page) * 256];
        bool blank = std::all_of(bytes + 1, bytes + 256, [&](uint8_t b) { return b == bytes[0]; });
        emptyPage[page] = blank;
        if (!blank) ++info.sentPages;
    }
}
