#include "signal/wavHeader.h"

#include <cstring>

namespace {

constexpr size_t riffSizeAt = 4, sampleRateAt = 24, byteRateAt = 28, dataSizeAt = 40;

std::array<uint8_t, 4> le32(uint64_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

}  // namespace

std::array<uint8_t, wavHeaderSize> wavHeader(int32_t sampleRate, uint64_t dataBytes) {
    std::array<uint8_t, wavHeaderSize> header = {
        'R', 'I', 'F', 'F',
        0, 0, 0, 0,               // RIFF size: data size + 36
        'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ',
        16, 0, 0, 0,              // format chunk size
        1, 0,                     // format: PCM
        1, 0,                     // channels: mono
        0, 0, 0, 0,               // sample rate
        0, 0, 0, 0,               // byte rate: one byte per sample
        1, 0,                     // block alignment
        8, 0,                     // bits per sample
        'd', 'a', 't', 'a',
        0, 0, 0, 0,               // data size
    };
    std::memcpy(&header[sampleRateAt], le32(static_cast<uint32_t>(sampleRate)).data(), 4);
    std::memcpy(&header[byteRateAt], le32(static_cast<uint32_t>(sampleRate)).data(), 4);
    for (const LengthField& field : lengthFields(dataBytes)) std::memcpy(&header[field.offset], field.bytes.data(), 4);
    return header;
}

std::array<LengthField, 2> lengthFields(uint64_t dataBytes) {
    // +36 = "WAVE" + format chunk + data chunk header
    return {LengthField{dataSizeAt, le32(dataBytes)}, LengthField{riffSizeAt, le32(dataBytes + 36)}};
}
