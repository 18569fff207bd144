/*
 * Builds WAV files in memory from the inside out: a format or sample body is wrapped by chunk, and
 * riffWave joins the finished chunks. floatsOf goes the other way, from bytes to samples.
 */
#include "wavMaker.h"

#include <cstring>

namespace {

// Appends the low `count` bytes, lowest first: 300 in 2 bytes gives 44, 1. Higher bytes are
// dropped.
void putLe(Bytes& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes format(int tag, int rate, int channels, int bits) {
    Bytes body;
    putLe(body, static_cast<uint32_t>(tag), 2);
    putLe(body, static_cast<uint32_t>(channels), 2);
    putLe(body, static_cast<uint32_t>(rate), 4);
    putLe(body, static_cast<uint32_t>(rate * channels * bits / 8), 4);  // bytes per second
    putLe(body, static_cast<uint32_t>(channels * bits / 8), 2);         // block alignment
    putLe(body, static_cast<uint32_t>(bits), 2);
    return body;
}

}  // namespace

Bytes chunk(const std::string& id, const Bytes& body) {
    Bytes bytes(id.begin(), id.end());
    putLe(bytes, static_cast<uint32_t>(body.size()), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    // The size written above leaves the pad out: a 3-byte body says 3 but takes 4.
    if (body.size() % 2) bytes.push_back(0);
    return bytes;
}

Bytes riffWave(const std::vector<Bytes>& chunks) {
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& part : chunks) body.insert(body.end(), part.begin(), part.end());
    Bytes file = {'R', 'I', 'F', 'F'};
    // Counts "WAVE" and the chunks with their headers and pads, but not these first 8 bytes.
    putLe(file, static_cast<uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes pcmFormat(int rate, int channels, int bits) { return format(1, rate, channels, bits); }

Bytes floatFormat(int rate, int channels) { return format(3, rate, channels, 32); }

Bytes floatData(const std::vector<float>& samples) {
    Bytes bytes(samples.size() * 4);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

std::vector<float> floatsOf(const Bytes& wav) {
    std::vector<float> samples;
    // Samples start after 12 bytes of RIFF header, 24 of a 16-byte format chunk and 8 of data
    // header. Byte 0 becomes -1, 128 becomes 0.
    for (size_t i = 44; i < wav.size(); ++i) samples.push_back((wav[i] - 128) / 128.0f);
    return samples;
}
