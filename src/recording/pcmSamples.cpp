#include "recording/pcmSamples.h"

#include <cstring>

namespace {

// A little-endian sample of 1 to 4 bytes in the top bits of a 32-bit one.
int32_t topAligned(const uint8_t* bytes, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * (4 - width + i));
    return static_cast<int32_t>(value);
}

}  // namespace

size_t pcmWidth(PcmForm form) {
    constexpr size_t widths[] = {4, 1, 2, 3, 4};  // by PcmForm
    return widths[static_cast<int>(form)];
}

void pcmToFloats(const uint8_t* from, float* to, size_t count, PcmForm form) {
    if (form == PcmForm::float32) {
        std::memcpy(to, from, count * sizeof(float));
    } else if (form == PcmForm::unsigned8) {
        // Worked out rather than looked up, so that the compiler takes a register at a time,
        // and centred in integers: of the forms tried the fastest, natively and in the page.
        for (size_t i = 0; i < count; ++i) to[i] = static_cast<float>(from[i] - 128) * (1.0f / 0x80);
    } else if (form == PcmForm::signed16 && hostIsLittleEndian) {
        for (size_t i = 0; i < count; ++i) {
            int16_t sample;
            std::memcpy(&sample, from + 2 * i, sizeof sample);
            to[i] = static_cast<float>(sample) * (1.0f / 0x8000);
        }
    } else {
        size_t width = pcmWidth(form);
        for (size_t i = 0; i < count; ++i) to[i] = static_cast<float>(topAligned(from + i * width, width)) / 2147483648.0f;
    }
}
