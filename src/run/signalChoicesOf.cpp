/*
 * Copies the options field by field, turning the use44k flag over into halfRate and the bit count
 * into a sample format.
 */
#include "run/signalChoicesOf.h"

SignalChoices signalChoicesOf(const Options& options) {
    SignalChoices choices;
    choices.speed = options.speed;
    choices.halfRate = !options.use44k;
    choices.zeroLength = options.zeroLen;
    choices.oneLength = options.oneLen;
    choices.volume = options.volume;
    choices.headerSeconds = options.headerSecs;
    choices.clearingSeconds = options.clearSecs;
    choices.raw = options.rawOutput;
    choices.stereo = options.stereo;
    choices.invert = options.invert;
    choices.outputRate = options.outputRate;
    // Any bit count other than 16, be it 8 or not, gives u8.
    choices.sampleFormat = options.sampleBits == 16 ? SampleFormat::s16 : SampleFormat::u8;
    return choices;
}
