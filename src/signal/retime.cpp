#include "signal/retime.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

uint8_t* putLevel(const FrameTable& frames, uint8_t level, uint8_t* out) { return putFrames(frames, &level, 1, out); }

// How far a ramp two output samples wide, centred on the edge `halves` half source samples
// into the file, has gone by the middle of output sample k: 0 before it, 1 after it, in
// units of 1 / (4 * source) of the way. The middle of sample k lies (2k + 1) / 2 output
// samples in; the edge lies halves * output / (2 * source).
int64_t rampAt(const Rates& rates, uint64_t k, uint64_t halves) {
    auto source = static_cast<int64_t>(rates.source);
    int64_t past = static_cast<int64_t>((2 * k + 1) * rates.source) - static_cast<int64_t>(halves * rates.output);
    return std::clamp<int64_t>(past + 2 * source, 0, 4 * source);
}

// A square cycle falls from the high level to its low one at its start, rises at its
// middle and falls again at its end. Each sample sums the three ramps: a cycle owns the
// samples from just after its first edge to just before its last, so its neighbours need
// not be known, and each side of the edge between two cycles is drawn by its own cycle.
uint8_t* drawRamps(const Rates& rates, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    auto length = static_cast<uint64_t>(wave.length);
    int64_t low = wave.samples[0], high = wave.samples[wave.length - 1], whole = 4 * static_cast<int64_t>(rates.source);
    uint64_t first = 2 * start, middle = first + length, last = first + 2 * length;
    for (uint64_t k = outputAt(rates, first), to = outputAt(rates, last); k < to; ++k) {
        int64_t fallen = rampAt(rates, k, first) - rampAt(rates, k, middle) + rampAt(rates, k, last);
        out = putLevel(frames, static_cast<uint8_t>((high * whole - (high - low) * fallen + whole / 2) / whole), out);
    }
    return out;
}

// At an even multiple of the source rate the low level runs up to the middle and the high
// level from there: the mid-level sample of an odd length only marks that middle.
uint8_t* drawSteps(const Rates& rates, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    auto length = static_cast<uint64_t>(wave.length);
    uint64_t from = outputAt(rates, 2 * start), middle = outputAt(rates, 2 * start + length),
             to = outputAt(rates, 2 * (start + length));
    for (uint64_t k = from; k < to; ++k) out = putLevel(frames, wave.samples[k < middle ? 0 : wave.length - 1], out);
    return out;
}

// A sine cycle is evaluated anew at the time of each output sample within its span:
// sample k stands k * source / output source samples into the file.
uint8_t* drawSine(const Rates& rates, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    uint64_t to = outputAt(rates, 2 * (start + static_cast<uint64_t>(wave.length)));
    double cycle = static_cast<double>(wave.length) * static_cast<double>(rates.output);
    for (uint64_t k = outputAt(rates, 2 * start); k < to; ++k) {
        auto offset = static_cast<int64_t>(k * rates.source) - static_cast<int64_t>(start * rates.output);
        out = putLevel(frames, scaledSample(sineLevel(wave.shape, static_cast<double>(offset) / cycle), wave.volume), out);
    }
    return out;
}

PhaseDrawings drawPhases(const Rates& rates, uint32_t period, const Waveform& wave, const FrameTable& frames) {
    PhaseDrawings drawings;
    // The longest drawing, in a copy of a fixed size that the compiler makes a few vector moves.
    uint64_t most = (static_cast<uint64_t>(wave.length) * rates.output + rates.source - 1) / rates.source + 1;
    drawings.stride = 16;
    while (drawings.stride < most * frames.size) drawings.stride *= 2;
    drawings.bytes.assign(period * drawings.stride, 0);
    for (uint32_t place = 0; place < period; ++place) {
        uint8_t* start = &drawings.bytes[place * drawings.stride];
        drawings.lengths.push_back(static_cast<uint16_t>(drawAt(rates, place, wave, frames, start) - start));
        drawings.next.push_back(static_cast<uint32_t>((place + static_cast<uint32_t>(wave.length)) % period));
    }
    return drawings;
}

// copy: the stride, or 0 to copy each drawing's own length.
template <size_t copy>
uint8_t* copyDrawing(Retimer& retimer, const PhaseDrawings& drawings, uint8_t* out) {
    std::memcpy(out, &drawings.bytes[retimer.place * drawings.stride], copy ? copy : drawings.lengths[retimer.place]);
    out += drawings.lengths[retimer.place];
    retimer.place = drawings.next[retimer.place];
    return out;
}

template <size_t copy>
uint8_t* copyBytes(Retimer& retimer, const uint8_t* bytes, size_t count, uint8_t* out) {
    for (size_t i = 0; i < count; ++i) {
        // the bit picks its drawings by index, not by a branch it could not foresee
        for (int bit = 7; bit >= 0; --bit) out = copyDrawing<copy>(retimer, retimer.bits[(bytes[i] >> bit) & 1], out);
    }
    return out;
}

}  // namespace

uint8_t* drawAt(const Rates& rates, uint64_t start, const Waveform& wave, const FrameTable& frames, uint8_t* out) {
    if (wave.shape != Shape::square) return drawSine(rates, start, wave, frames, out);
    if (rates.output % (2 * rates.source) == 0) return drawSteps(rates, start, wave, frames, out);
    return drawRamps(rates, start, wave, frames, out);
}

Retimer prepareRetimer(const Rates& rates, const Waveforms& waves, const FrameTable& frames) {
    Retimer retimer;
    retimer.rates = rates;
    retimer.period = static_cast<uint32_t>(rates.source / std::gcd(rates.source, rates.output));
    retimer.bits[0] = drawPhases(rates, retimer.period, waves.zeroBit, frames);
    retimer.bits[1] = drawPhases(rates, retimer.period, waves.oneBit, frames);
    retimer.clearingCycle = drawPhases(rates, retimer.period, waves.clearingCycle, frames);
    return retimer;
}

size_t retimedRoom(const Retimer& retimer, size_t count) {
    return 8 * count * std::max(retimer.bits[0].stride, retimer.bits[1].stride);
}

size_t drawRetimedBytes(Retimer& retimer, const uint8_t* bytes, size_t count, uint8_t* out) {
    // Both bits copy the same fixed size when they have the same stride, as at every speed.
    size_t copy = retimer.bits[0].stride == retimer.bits[1].stride ? retimer.bits[0].stride : 0;
    uint8_t* end = copy == 16   ? copyBytes<16>(retimer, bytes, count, out)
                   : copy == 32 ? copyBytes<32>(retimer, bytes, count, out)
                   : copy == 64 ? copyBytes<64>(retimer, bytes, count, out)
                   : copy == 128 ? copyBytes<128>(retimer, bytes, count, out)
                                 : copyBytes<0>(retimer, bytes, count, out);
    return static_cast<size_t>(end - out);
}

size_t drawRetimedCycle(Retimer& retimer, uint8_t* out) {
    return static_cast<size_t>(copyDrawing<0>(retimer, retimer.clearingCycle, out) - out);
}
