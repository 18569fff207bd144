/*
 * Works out the frame of every level once, so that writing samples is only a table lookup; the
 * channel count and width in the output format come from the same choices and must match the
 * table's frame size.
 */
#include "signal/outputForm.h"

#include <algorithm>

namespace {

// The level mirrored about the mid level, kept within 1 to 255.
int flipped(int level) { return std::clamp(256 - level, 1, 255); }

int rightChannel(int left, Stereo stereo) {
    if (stereo == Stereo::silent) return 128;
    if (stereo == Stereo::opposite) return flipped(left);
    return left;
}

uint8_t* putSample(int level, int bits, uint8_t* out) {
    if (bits == 8) {
        *out = static_cast<uint8_t>(level);
        return out + 1;
    }
    // two's complement, low byte first
    auto value = static_cast<uint16_t>((std::clamp(level, 1, 255) - 128) * 32767 / 127);
    // Level 1 gives -32767, sent as 01 80; level 0 is clamped to the same.
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
}

}  // namespace

FrameTable frameTableFor(const SignalChoices& choices) {
    FrameTable table;
    int bits = bitsPerSample(choices.sampleFormat);
    for (int level = 0; level < 256; ++level) {
        int left = choices.invert ? flipped(level) : level;
        uint8_t* at = putSample(left, bits, table.frames[level].data());
        // Derived from the already inverted left: with both options, level 200 gives left 56,
        // right 200.
        if (choices.stereo != Stereo::off) at = putSample(rightChannel(left, choices.stereo), bits, at);
        // The same for every level, 1 to 4 bytes.
        table.size = static_cast<size_t>(at - table.frames[level].data());
    }
    return table;
}

OutputFormat outputFormatFor(const SignalChoices& choices) {
    return OutputFormat{choices.raw, choices.outputRate, choices.stereo == Stereo::off ? 1 : 2,
                        bitsPerSample(choices.sampleFormat)};
}
