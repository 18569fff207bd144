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
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
}

}  // namespace

FrameTable frameTableFor(const Options& options) {
    FrameTable table;
    for (int level = 0; level < 256; ++level) {
        int left = options.invert ? flipped(level) : level;
        uint8_t* at = putSample(left, options.sampleBits, table.frames[level].data());
        if (options.stereo != Stereo::off) at = putSample(rightChannel(left, options.stereo), options.sampleBits, at);
        table.size = static_cast<size_t>(at - table.frames[level].data());
    }
    return table;
}

OutputFormat outputFormatFor(const Options& options) {
    return OutputFormat{options.rawOutput != 0, options.outputRate, options.stereo == Stereo::off ? 1 : 2,
                        options.sampleBits};
}
