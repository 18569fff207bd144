// Samples as a WAV holds them, made floats: each form's extremes, its middle and its sign,
// little-endian whatever the host.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recording/pcmSamples.h"

namespace {

TEST(PcmSamples, EachFormScalesFullScaleToOne) {
    struct Case {
        PcmForm form;
        std::vector<uint8_t> bytes;
        std::vector<float> floats;
    };
    const Case cases[] = {
        {PcmForm::unsigned8, {0x00, 0x80, 0xFF, 0x40}, {-1.0f, 0.0f, 127.0f / 128, -0.5f}},
        {PcmForm::signed16,
         {0x00, 0x80,   // lowest
          0xFF, 0x7F,   // highest
          0xFF, 0xFF,   // -1
          0x00, 0x40},  // a half
         {-1.0f, 32767.0f / 32768, -1.0f / 32768, 0.5f}},
        {PcmForm::signed24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xC0}, {-1.0f, 8388607.0f / 8388608, -0.5f}},
        {PcmForm::signed32, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x40}, {-1.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.bytes.size(), c.floats.size() * pcmWidth(c.form));
        std::vector<float> floats(c.floats.size());
        pcmToFloats(c.bytes.data(), floats.data(), floats.size(), c.form);
        EXPECT_EQ(floats, c.floats) << static_cast<int>(c.form);
    }
    // Floats go through as they are.
    const float given[] = {-1.5f, 0.25f};
    uint8_t bytes[sizeof given];
    std::memcpy(bytes, given, sizeof given);
    float taken[2];
    pcmToFloats(bytes, taken, 2, PcmForm::float32);
    EXPECT_EQ(std::vector<float>(taken, taken + 2), std::vector<float>(given, given + 2));
}

}  // namespace
