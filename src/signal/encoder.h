// The byte sink through which every stream byte reaches the output: as its eight bit
// waveforms, most significant bit first, in the frames of the output form, or, in raw
// output, as the byte itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "signal/sampleSink.h"
#include "signal/outputForm.h"
#include "signal/retime.h"
#include "signal/signalChoices.h"
#include "signal/waveforms.h"

struct Encoder {
    SampleSink* sink = nullptr;  // where the samples go: the run's output
    bool raw = false;
    Waveforms waves;
    FrameTable frames;
    // At the waveforms' own rate each byte value is drawn once as its eight bit waveforms,
    // so that a stream byte costs one copy.
    std::vector<uint8_t> patterns;   // 256 patterns, `stride` bytes apart
    size_t stride = 0;
    uint16_t lengths[256] = {};      // the bytes of each pattern
    size_t longest = 0;              // the most bytes one stream byte becomes (at another rate, a bound on it)
    std::vector<uint8_t> clearingCycle;  // one clearing-tone cycle, in the output's bytes
    // At another output rate every waveform is copied from its drawings at that rate.
    bool timed = false;
    Retimer retimer;
    uint64_t drawn = 0;  // frames since the last resetSamplesDrawn
};

void prepareEncoder(Encoder& encoder, const Waveforms& waves, const SignalChoices& choices, SampleSink& sink);
void sendBytes(Encoder& encoder, const uint8_t* bytes, size_t count);
// The frames (samples of each channel) drawn since the last reset: what a WAV output holds
// behind its header, and for raw output what the WAV of the same choices would hold, so
// that the loads of a raw file are timed as its audio would be.
inline uint64_t samplesDrawn(const Encoder& encoder) { return encoder.drawn; }
inline void resetSamplesDrawn(Encoder& encoder) { encoder.drawn = 0; }
// The clearing tone that opens every output file, raw output included: whole cycles for
// `seconds` (the product with the cycles per second floored; not a number gives none).
// The file's timeline starts with it.
void sendClearingTone(Encoder& encoder, float seconds);
