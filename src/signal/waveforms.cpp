#include "signal/waveforms.h"

#include <cmath>

#include "stream/waveTables.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Table rows are zero-padded; a sample is never 0, so a row ends at its first 0.
template <size_t N>
Waveform fromRow(const uint8_t (&row)[N], Shape shape) {
    Waveform wave;
    wave.shape = shape;
    // The bound is tested first, so a row with no padding ends at N.
    while (wave.length < static_cast<int>(N) && row[wave.length] != 0) {
        wave.samples[wave.length] = row[wave.length];
        ++wave.length;
    }
    return wave;
}

// Scales in place: a second call would compound, while the volume field kept only the last value.
void scale(Waveform& wave, int volume) {
    wave.volume = volume;
    for (int i = 0; i < wave.length; ++i) wave.samples[i] = scaledSample(wave.samples[i], volume);
}

}  // namespace

Waveform squareCycle(int length) {
    Waveform wave;
    int half = length / 2;
    int at = 0;
    while (at < half) wave.samples[at++] = 6;
    // Length 7 gives three samples of 6, one 128, three of 252; length 8 has no middle sample.
    if (length - 2 * half == 1) wave.samples[at++] = 128;
    while (at < length) wave.samples[at++] = 252;
    wave.length = length;
    return wave;
}

uint8_t scaledSample(uint8_t sample, int volume) {
    // At volume 5, 252 becomes 128 + 124 * 5 / 10 = 190, and 6 becomes 128 - 61 = 67.
    if (sample > 128) return static_cast<uint8_t>(128 + (sample - 128) * volume / 10);
    return static_cast<uint8_t>(128 - (128 - sample) * volume / 10);
}

uint8_t sineLevel(Shape shape, double phase) {
    double swing = 125 * std::sin(2 * pi * phase);
    // At phase 0.25 the rising shape gives 253, the falling one 3.
    return static_cast<uint8_t>(std::floor(128 + (shape == Shape::sineRisingFirst ? swing : -swing)));
}

Waveforms prepareWaveforms(const SignalChoices& choices) {
    Waveforms waves;
    int rateFlag = choices.halfRate ? 0 : 1;
    // Of the bit rows only speed 0 at 44100 Hz is a sampled sine cycle.
    Shape bitShape = choices.speed == 0 && !choices.halfRate ? Shape::sineFallingFirst : Shape::square;
    // A custom length replaces the row for its own bit only, and keeps the default square shape.
    waves.zeroBit = choices.zeroLength ? squareCycle(*choices.zeroLength)
                                       : fromRow(zeroBitList[choices.speed][rateFlag], bitShape);
    waves.oneBit = choices.oneLength ? squareCycle(*choices.oneLength)
                                     : fromRow(oneBitList[choices.speed][rateFlag], bitShape);
    waves.clearingCycle = fromRow(clearingTone[rateFlag], Shape::sineRisingFirst);
    if (choices.volume) {
        scale(waves.clearingCycle, *choices.volume);
        scale(waves.zeroBit, *choices.volume);
        scale(waves.oneBit, *choices.volume);
    }
    return waves;
}
