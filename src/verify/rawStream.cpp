/*
 * Finds loads in a raw byte stream and collects their records, byte by byte. takeByte has two
 * states: searching, it counts tone bytes until a sync byte follows them; reading, it passes bytes
 * to addByte until the load is complete or its header proves wrong. The state lives in the
 * RawDecoder, so blocks may be cut anywhere. finishStream must follow the last block, or a load
 * still open is not added to the loads.
 */
#include "verify/rawStream.h"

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

void takeByte(RawDecoder& decoder, uint8_t byte, uint64_t offset) {
    if (!decoder.reading) {
        // The sync byte counts only directly after a tone byte, since any other byte sets the
        // count back to 0.
        if (byte == syncByte && decoder.toneBytes > 0) {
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
        // The header was copied first because startSearch clears the record. After a false sync at
        // offset 100 its bytes are searched again from 101, so a real sync among them is not
        // missed.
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
    for (size_t i = 0; i < count; ++i) takeByte(decoder, bytes[i], decoder.offset + i);
    decoder.offset += count;
}

void finishStream(RawDecoder& decoder) {
    if (decoder.reading) endLoad(decoder, true);
}
