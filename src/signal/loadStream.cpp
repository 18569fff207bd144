/*
 * Builds the bytes of a load and hands them to the encoder's sendBytes, which turns them into
 * samples. Tone lengths are worked out from the signal choices and the bit waveforms, and putTone
 * later sends that many bytes. Both kinds of record are assembled whole in a local array, checksum
 * included, before a single send. No stream position is kept here, so the bytes go out in the
 * order of the calls.
 */
#include "signal/loadStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "stream/streamFormat.h"

ToneLengths toneLengthsFor(const SignalChoices& choices, const Waveforms& waves) {
    ToneLengths tones;
    tones.bytesPerSecond = bytesPerSecondFor(waveRate(choices.halfRate), waves.zeroBit.length, waves.oneBit.length);
    // The header tone comes from the exact product of the integer and the single-precision
    // seconds, floored; a counter from 1 while below it sends one byte fewer.
    double headerBytes = std::floor(tones.bytesPerSecond * static_cast<double>(choices.headerSeconds));
    tones.headerTone = headerBytes > 1 ? static_cast<long>(headerBytes) - 1 : 0;
    // The gap tone comes from the product rounded to single precision: a counter from 1
    // while below twice the product.
    float twice = 2 * (static_cast<float>(tones.bytesPerSecond) * choices.headerSeconds);
    // A product of 2.6 gives twice = 5.2, so the count is 6 - 1 = 5; an exact 5 gives 4.
    tones.gapTone = twice > 1 ? static_cast<long>(std::ceil(twice)) - 1 : 0;
    // The integer division drops the odd byte: 171 per second gives 85 - 1 = 84.
    tones.trailerTone = tones.bytesPerSecond / 2 > 1 ? tones.bytesPerSecond / 2 - 1 : 0;
    return tones;
}

void putTone(Encoder& encoder, long bytes) {
    static const std::array<uint8_t, 256> tone = [] {
        std::array<uint8_t, 256> block;
        block.fill(toneByte);
        return block;
    }();
    // 600 bytes go out as 256, 256 and 88; a count of zero or less sends nothing.
    for (long sent = 0; sent < bytes; sent += tone.size()) {
        sendBytes(encoder, tone.data(), static_cast<size_t>(std::min<long>(tone.size(), bytes - sent)));
    }
}

void putHeaderTone(Encoder& encoder, const ToneLengths& tones) {
    putTone(encoder, tones.headerTone);
    sendBytes(encoder, &syncByte, 1);
}

std::array<uint8_t, headerRecordSize> headerRecordOf(const ImageInfo& info) {
    // Pacing follows the pages with data, while the page count below is that of the pages sent.
    Pacing pacing = pacingFor(info.nonBlankPages);
    std::array<uint8_t, headerRecordSize> record{};
    record[startLowAt] = static_cast<uint8_t>(info.startAddress & 0xFF);
    record[startHighAt] = static_cast<uint8_t>(info.startAddress >> 8);
    record[controlAt] = info.control;
    record[pageCountAt] = static_cast<uint8_t>(info.sentPages & 0xFF);  // 256 pages are sent as 0
    record[multiLoadAt] = info.multiLoad;
    record[pacingLowAt] = pacing.low;
    record[pacingHighAt] = pacing.high;
    uint8_t sum = 0;
    // The checksum's own place is still zero here, so it must be filled last. The sum wraps at
    // 256: a sum of 0x60 needs 0xF5, as 0x155 keeps only 0x55.
    for (uint8_t byte : record) sum += byte;
    record[headerChecksumAt] = checksumFor(sum);
    return record;
}

void putHeaderRecord(Encoder& encoder, const ImageInfo& info) {
    std::array<uint8_t, headerRecordSize> record = headerRecordOf(info);
    sendBytes(encoder, record.data(), record.size());
}

uint8_t pageChecksum(uint8_t pageAndBank, const uint8_t* page) {
    // The sum starts from the page&bank byte because the record's total covers it too.
    uint8_t sum = pageAndBank;
    for (size_t i = 0; i < pageSize; ++i) sum += page[i];
    return checksumFor(sum);
}

void putPageRecord(Encoder& encoder, uint8_t pageAndBank, const uint8_t* page) {
    uint8_t record[pageRecordSize] = {};
    record[pageAndBankAt] = pageAndBank;
    record[pageChecksumAt] = pageChecksum(pageAndBank, page);
    std::memcpy(record + pageDataAt, page, pageSize);
    sendBytes(encoder, record, sizeof record);
}
