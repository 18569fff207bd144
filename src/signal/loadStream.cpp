#include "signal/loadStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "signal/streamFormat.h"
#include "signal/waveforms.h"

int bytesPerSecond = 0;

namespace {

void putTone(long bytes, const Parms& parms) {
    static const std::array<uint8_t, 256> tone = [] {
        std::array<uint8_t, 256> block;
        block.fill(toneByte);
        return block;
    }();
    for (long sent = 0; sent < bytes; sent += tone.size()) {
        processBytes(tone.data(), static_cast<size_t>(std::min<long>(tone.size(), bytes - sent)), parms.rawOutput);
    }
}

}  // namespace

void computeToneLengths(Parms& parms) {
    int rate = parms.use44k ? 44100 : 22050;
    bytesPerSecond = bytesPerSecondFor(rate, zeroBit.length, oneBit.length);
    // The exact product of the integer and the single-precision seconds, floored.
    parms.headerBytes = static_cast<float>(std::floor(bytesPerSecond * static_cast<double>(parms.headerSecs)));
}

Pacing computePacing(int nonBlankPages) { return pacingFor(nonBlankPages); }

void putHeaderTone(const Parms& parms) {
    // A counter from 1 while below headerBytes: one byte fewer than headerBytes.
    putTone(parms.headerBytes > 1 ? static_cast<long>(parms.headerBytes) - 1 : 0, parms);
    processBytes(&syncByte, 1, parms.rawOutput);
}

void putHeaderRecord(const ImageInfo& info, Pacing pacing, const Parms& parms) {
    uint8_t low = info.startAddress & 0xFF;
    uint8_t high = info.startAddress >> 8;
    uint8_t pages = info.sentPages & 0xFF;  // 256 pages are sent as 0
    uint8_t checksum = checksumFor(high + low + info.multiLoad + info.control + pages + pacing.low + pacing.high);
    const uint8_t record[8] = {low, high, info.control, pages, checksum, info.multiLoad, pacing.low, pacing.high};
    processBytes(record, sizeof record, parms.rawOutput);
}

uint8_t pageAndBankByte(int pageIndex, int bankOffset) {
    return static_cast<uint8_t>(pageIndex / 32 * 32 + pageIndex % 8 * 4 + pageIndex / 8 % 4 + bankOffset);
}

uint8_t pageChecksum(uint8_t pageAndBank, const uint8_t* page) {
    uint8_t sum = pageAndBank;
    for (int i = 0; i < 256; ++i) sum += page[i];
    return checksumFor(sum);
}

void putPageRecord(uint8_t pageAndBank, const uint8_t* page, const Parms& parms) {
    uint8_t record[258] = {pageAndBank, pageChecksum(pageAndBank, page)};
    std::memcpy(record + 2, page, 256);
    processBytes(record, sizeof record, parms.rawOutput);
}

void putGapTone(const Parms& parms) {
    // Unlike the header tone, the gap tone comes from the product rounded to single precision.
    float seconds = static_cast<float>(bytesPerSecond) * parms.headerSecs;
    float twice = 2 * seconds;
    long bytes = twice > 1 ? static_cast<long>(std::ceil(twice)) - 1 : 0;
    putTone(bytes, parms);
}

void putTrailerTone(const Parms& parms) {
    putTone(bytesPerSecond / 2 > 1 ? bytesPerSecond / 2 - 1 : 0, parms);
}
