#include "run/signalChoicesOf.h"

namespace {

// A length of 0 takes the table's.
std::optional<int> customLength(int32_t length) {
    return length != 0 ? std::optional<int>(length) : std::nullopt;
}

}  // namespace

SignalChoices signalChoicesOf(const Options& options) {
    SignalChoices choices;
    choices.speed = options.speed;
    choices.halfRate = !options.use44k;
    choices.zeroLength = customLength(options.zeroLen);
    choices.oneLength = customLength(options.oneLen);
    if (options.volumeSet) choices.volume = options.volume;
    choices.headerSeconds = options.headerSecs;
    choices.clearingSeconds = options.clearSecs;
    choices.raw = options.rawOutput != 0;
    choices.stereo = options.stereo;
    choices.invert = options.invert;
    choices.outputRate = options.outputRate;
    choices.sampleFormat = options.sampleBits == 16 ? SampleFormat::s16 : SampleFormat::u8;
    return choices;
}
