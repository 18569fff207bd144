#include "decode/rawStream.h"

#include "stream/waveTables.h"

namespace {

void startSearch(RawDecoder& decoder) {
    decoder.records.load = LoadRecord{};
    decoder.reading = false;
    decoder.toneBytes = 0;
}

void endLoad(RawDecoder& decoder, bool cutShort) {
    decoder.records.load.cutShort = cutShort;
    decoder.loads.push_back(std::move(decoder.records.load));
    startSearch(decoder);
}

// Whether the byte at `offset` is the first after the clearing tone's last whole cycle, or
// the file's first: a stream drawn with no header tone has its first sync byte there.
bool followsClearingTone(RawDecoder& decoder, uint8_t byte, uint64_t offset) {
    bool follows = offset == 0;
    for (size_t flag = 0; flag < decoder.clearing.size(); ++flag) {
        if (!decoder.clearing[flag]) continue;
        size_t cycle = rowLength(clearingTone[flag]);
        if (offset < cycle) continue;
        follows |= offset % cycle == 0;
        decoder.clearing[flag] = byte == decoder.firstBytes[offset % cycle];
    }
    if (offset < decoder.firstBytes.size()) decoder.firstBytes[offset] = byte;
    return follows;
}

void takeByte(RawDecoder& decoder, uint8_t byte, uint64_t offset, bool streamStart = false) {
    if (!decoder.reading) {
        // The device takes no load with too short a header tone, but this is the one the
        // converter wrote, and the verdict says why it cannot be loaded.
        if (byte == syncByte && (decoder.toneBytes > 0 || streamStart)) {
            startLoad(decoder.records, {0, offset});
            decoder.records.load.toneBytes = decoder.toneBytes;
            decoder.reading = true;
        }
        decoder.toneBytes = byte == toneByte ? decoder.toneBytes + 1 : 0;
        return;
    }
    switch (addByte(decoder.records, byte)) {
    case RecordStep::inRecord:
    case RecordStep::headerDone:
        return;
    case RecordStep::headerWrong: {
        // The program never writes a wrong header record, so this was no sync byte but
        // bytes that look like one: the search goes on from the byte after it.
        std::array<uint8_t, headerRecordSize> header = decoder.records.load.header;
        uint64_t first = decoder.records.load.at.byte + 1;
        startSearch(decoder);
        for (size_t i = 0; i < header.size(); ++i) takeByte(decoder, header[i], first + i);
        return;
    }
    case RecordStep::pageDone:
        if (decoder.records.load.complete()) endLoad(decoder, false);
        return;
    }
}

}  // namespace

RawDecoder makeRawDecoder(bool keepData) {
    RawDecoder decoder;
    decoder.records.keepData = keepData;
    return decoder;
}

void decodeStreamBytes(RawDecoder& decoder, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint64_t offset = decoder.offset + i;
        bool streamStart = (decoder.clearing[0] || decoder.clearing[1]) && followsClearingTone(decoder, bytes[i], offset);
        takeByte(decoder, bytes[i], offset, streamStart);
    }
    decoder.offset += count;
}

void finishStream(RawDecoder& decoder) {
    if (decoder.reading) endLoad(decoder, true);
}
