#include "signal/retime.h"

namespace {

uint8_t* putRun(const FrameTable& frames, uint8_t level, uint64_t count, uint8_t* out) {
    for (uint64_t i = 0; i < count; ++i) out = putFrames(frames, &level, 1, out);
    return out;
}

// A square cycle keeps its two halves: its low level up to the middle of its span, its high
// level from there, each edge on the output sample nearest to its exact time. The mid-level
// sample of an odd length only marks that middle at the source rate.
uint8_t* drawSquare(const Timeline& line, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    auto length = static_cast<uint64_t>(wave.length);
    uint64_t from = outputAt(line, 2 * start), middle = outputAt(line, 2 * start + length),
             to = outputAt(line, 2 * (start + length));
    out = putRun(frames, wave.samples[0], middle - from, out);
    return putRun(frames, wave.samples[wave.length - 1], to - middle, out);
}

// A sine cycle is evaluated anew at the time of each output sample within its span:
// sample k stands k * sourceRate / outputRate source samples into the file.
uint8_t* drawSine(const Timeline& line, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    uint64_t to = outputAt(line, 2 * (start + static_cast<uint64_t>(wave.length)));
    double cycle = static_cast<double>(wave.length) * static_cast<double>(line.outputRate);
    for (uint64_t k = outputAt(line, 2 * start); k < to; ++k) {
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
    if (wave.shape == Shape::square) return drawSquare(line, start, wave, frames, out);
    return drawSine(line, start, wave, frames, out);
}
