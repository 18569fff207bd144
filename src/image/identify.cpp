#include "image/identify.h"

#include "image/pageMap.h"
#include "image/schemes.h"
#include "run/console.h"

uint32_t crc = 0;
std::array<uint32_t, 256> crctab;

namespace {

constexpr uint32_t crcPolynomial = 0xA0000001;

// A RAM variant (SC) keeps the first 256 bytes of every 4K bank alike, all equal to the
// image's very first byte; any other byte there marks the plain scheme.
bool isPlainVariant(int32_t size) {
    for (int32_t bank = 0; bank < size; bank += 4096) {
        for (int i = 0; i < 256; ++i) {
            if (fileBuffer[bank + i] != fileBuffer[0]) return true;
        }
    }
    return false;
}

void matchList(const KnownImageList& list, int scheme, ImageInfo& info, const Parms& parms) {
    int found = Lookup(list);
    if (found < 0) return;
    info.scheme = scheme;
    if (parms.detail >= 1) say("- %s", list.entries[found].title);
}

}  // namespace

uint32_t crcrevhware(uint32_t data, uint32_t poly, uint32_t accum) {
    data <<= 1;
    for (int i = 0; i < 8; ++i) {
        data >>= 1;
        accum = ((data ^ accum) & 1) ? (accum >> 1) ^ poly : accum >> 1;
    }
    return accum;
}

void init_crc() {
    for (uint32_t i = 0; i < 256; ++i) crctab[i] = crcrevhware(i, crcPolynomial, 0);
}

void ucrc(uint8_t byte) { crc = (crc >> 8) ^ crctab[(crc ^ byte) & 0xFF]; }

uint32_t imageCrc(const uint8_t* data, size_t size) {
    crc = 0;
    init_crc();
    for (size_t i = 0; i < size; ++i) ucrc(data[i]);
    return crc;
}

int Lookup(const KnownImageList& list) {
    for (int i = 0; i < list.count; ++i) {
        if (list.entries[i].crc == crc) return i;
    }
    return -1;
}

void identifyImage(ImageInfo& info, Parms& parms) {
    if (parms.controlByte != 0) return;
    imageCrc(fileBuffer.data(), static_cast<size_t>(info.size));
    // Within a size the tests run in this order; a later match replaces an earlier scheme.
    switch (info.size) {
        case 2048:
            matchList(BS_1, schemeCV, info, parms);
            break;
        case 8192:
            if (isPlainVariant(info.size)) info.scheme = schemeF8;
            matchList(BS_3, schemeE0, info, parms);
            matchList(BS_4, scheme3F, info, parms);
            matchList(BS_5, schemeFE, info, parms);
            break;
        case 16384:
            if (isPlainVariant(info.size)) info.scheme = schemeF6;
            matchList(BS_6, schemeF6SC, info, parms);
            matchList(BS_7, schemeE7, info, parms);
            break;
        case 32768:
            if (isPlainVariant(info.size)) info.scheme = schemeF4;
            break;
        case 65536:
            if (info.scheme == schemeMB) {
                parms.forceBlank = 1;
                say("Forcing blank pages to be transferred for\n");
                say("bankswitch mode MB\n");
            }
            break;
        default:
            break;
    }
}
