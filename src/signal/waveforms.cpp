#include "signal/waveforms.h"

#include "signal/waveTables.h"

namespace {

// Table rows are zero-padded; a sample is never 0, so a row ends at its first 0.
template <size_t N>
Waveform fromRow(const uint8_t (&row)[N]) {
    Waveform wave;
    while (wave.length < static_cast<int>(N) && row[wave.length] != 0) {
        wave.samples[wave.length] = row[wave.length];
        ++wave.length;
    }
    return wave;
}

void scale(Waveform& wave, int volume) {
    for (int i = 0; i < wave.length; ++i) wave.samples[i] = scaledSample(wave.samples[i], volume);
}

}  // namespace

Waveform squareCycle(int length) {
    Waveform wave;
    int half = length / 2;
    int at = 0;
    while (at < half) wave.samples[at++] = 6;
    if (length - 2 * half == 1) wave.samples[at++] = 128;
    while (at < length) wave.samples[at++] = 252;
    wave.length = length;
    return wave;
}

uint8_t scaledSample(uint8_t sample, int volume) {
    if (sample > 128) return static_cast<uint8_t>(128 + (sample - 128) * volume / 10);
    return static_cast<uint8_t>(128 - (128 - sample) * volume / 10);
}

Waveforms prepareWaveforms(const Options& options) {
    Waveforms waves;
    waves.zeroBit = options.zeroLen != 0 ? squareCycle(options.zeroLen) : fromRow(zeroBitList[options.speed][options.use44k]);
    waves.oneBit = options.oneLen != 0 ? squareCycle(options.oneLen) : fromRow(oneBitList[options.speed][options.use44k]);
    waves.clearingCycle = fromRow(clearingTone[options.use44k]);
    if (options.volumeSet) {
        scale(waves.clearingCycle, options.volume);
        scale(waves.zeroBit, options.volume);
        scale(waves.oneBit, options.volume);
    }
    return waves;
}
