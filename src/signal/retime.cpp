#include "signal/retime.h"

namespace {

// Each run of one level spans the output samples between its mapped ends: the edges of a
// square cycle fall on the output samples nearest to their exact times. The output rate
// is above the source rate, so every run keeps at least one sample.
uint8_t* drawHeld(const Timeline& line, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    uint64_t from = outputAt(line, start);
    for (int i = 0; i < wave.length;) {
        int end = i + 1;
        while (end < wave.length && wave.samples[end] == wave.samples[i]) ++end;
        uint64_t to = outputAt(line, start + end);
        for (; from < to; ++from) out = putFrames(frames, &wave.samples[i], 1, out);
        i = end;
    }
    return out;
}

// A sine cycle is evaluated anew at the time of each output sample within its span:
// sample k stands k * sourceRate / outputRate source samples into the file.
uint8_t* drawSine(const Timeline& line, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    uint64_t to = outputAt(line, start + wave.length);
    double cycle = static_cast<double>(wave.length) * static_cast<double>(line.outputRate);
    for (uint64_t k = outputAt(line, start); k < to; ++k) {
        auto offset = static_cast<int64_t>(k * line.sourceRate) - static_cast<int64_t>(start * line.outputRate);
        uint8_t level = scaledSample(sineLevel(wave.shape, static_cast<double>(offset) / cycle), wave.volume);
        out = putFrames(frames, &level, 1, out);
    }
    return out;
}

}  // namespace

uint64_t mostOutputSamples(const Timeline& line, uint64_t sourceSamples) {
    return (sourceSamples * line.outputRate + line.sourceRate - 1) / line.sourceRate + 1;
}

uint8_t* drawRetimed(Timeline& line, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    uint64_t start = line.source;
    line.source += static_cast<uint64_t>(wave.length);
    if (wave.shape == Shape::held) return drawHeld(line, start, wave, frames, out);
    return drawSine(line, start, wave, frames, out);
}
