#include "signal/retime.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <numeric>
#include <type_traits>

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

// The bytes a copy of the longest drawing of `wave` takes, in a copy of a fixed size that
// the compiler makes a few vector moves.
size_t strideFor(const Rates& rates, const Waveform& wave, const FrameTable& frames) {
    uint64_t most = (static_cast<uint64_t>(wave.length) * rates.output + rates.source - 1) / rates.source + 1;
    size_t stride = 16;
    while (stride < most * frames.size) stride *= 2;
    return stride;
}

// The place `advance` places on from `place`, both within the period.
uint32_t movedOn(uint32_t place, uint32_t advance, uint32_t period) {
    place += advance;
    return place >= period ? place - period : place;
}

// Each of the waves drawn from every place of the period, in copies of `stride` bytes.
PhaseDrawings drawPhases(const Rates& rates, uint32_t period, std::initializer_list<const Waveform*> waves,
                         const FrameTable& frames, size_t stride) {
    PhaseDrawings drawings;
    drawings.stride = stride;
    drawings.bytes.assign(period * waves.size() * stride, 0);
    for (uint32_t place = 0; place < period; ++place) {
        for (const Waveform* wave : waves) {
            uint8_t* start = &drawings.bytes[drawings.lengths.size() * stride];
            drawings.lengths.push_back(static_cast<uint16_t>(drawAt(rates, place, *wave, frames, start) - start));
        }
    }
    for (const Waveform* wave : waves) drawings.advances.push_back(static_cast<uint32_t>(wave->length) % period);
    return drawings;
}

// The four bits of each nibble drawn one after another from each place, out of the bits'
// own drawings; empty where a nibble would take more than longestNibbleStride bytes.
PhaseDrawings joinNibbles(uint32_t period, const PhaseDrawings& bits) {
    PhaseDrawings nibbles;
    size_t stride = 16;
    while (stride < 4 * bits.stride) stride *= 2;
    if (stride > longestNibbleStride) return nibbles;
    nibbles.stride = stride;
    nibbles.bytes.assign(size_t{period} * 16 * stride, 0);
    for (uint32_t place = 0; place < period; ++place) {
        for (unsigned nibble = 0; nibble < 16; ++nibble) {
            uint8_t* start = &nibbles.bytes[(place * 16 + nibble) * stride];
            uint8_t* at = start;
            uint32_t to = place;
            for (int bit = 3; bit >= 0; --bit) {
                size_t entry = to * 2 + ((nibble >> bit) & 1);
                at = std::copy_n(&bits.bytes[entry * bits.stride], bits.lengths[entry], at);
                to = movedOn(to, bits.advances[(nibble >> bit) & 1], period);
            }
            nibbles.lengths.push_back(static_cast<uint16_t>(at - start));
            if (place == 0) nibbles.advances.push_back(to);
        }
    }
    return nibbles;
}

// Copies the drawings of `count` values, value(i) the i-th, one after another from the
// retimer's place, each the stride's bytes (copy) or, where copy is 0, its own length.
// What the loop reads is held in locals: the output's bytes could otherwise alias it, and
// each copy would load it anew.
template <size_t copy, typename Value>
uint8_t* copyDrawings(Retimer& retimer, const PhaseDrawings& drawings, size_t count, Value value, uint8_t* out) {
    const uint8_t* bytes = drawings.bytes.data();
    const uint16_t* lengths = drawings.lengths.data();
    const uint32_t* advances = drawings.advances.data();
    const size_t stride = drawings.stride, values = drawings.advances.size();
    const uint32_t period = retimer.period;
    uint32_t place = retimer.place;
    for (size_t i = 0; i < count; ++i) {
        unsigned v = value(i);
        size_t entry = place * values + v;
        std::memcpy(out, bytes + entry * stride, copy ? copy : lengths[entry]);
        out += lengths[entry];
        place = movedOn(place, advances[v], period);
    }
    retimer.place = place;
    return out;
}

// Each stream byte as its bits, most significant first, or as its two nibbles.
template <size_t copy>
uint8_t* copyBits(Retimer& retimer, const uint8_t* bytes, size_t count, uint8_t* out) {
    auto bit = [bytes](size_t i) { return static_cast<unsigned>(bytes[i / 8] >> (7 - i % 8)) & 1u; };
    return copyDrawings<copy>(retimer, retimer.bits, 8 * count, bit, out);
}

template <size_t copy>
uint8_t* copyNibbles(Retimer& retimer, const uint8_t* bytes, size_t count, uint8_t* out) {
    auto nibble = [bytes](size_t i) { return static_cast<unsigned>(bytes[i / 2] >> (i % 2 ? 0 : 4)) & 15u; };
    return copyDrawings<copy>(retimer, retimer.nibbles, 2 * count, nibble, out);
}

// Calls copy with the stride as a constant, so that each copy is a few vector moves of a
// size known when compiled; strides past the longest get 0: each drawing's own length.
template <typename Copy>
uint8_t* byStride(size_t stride, Copy copy) {
    switch (stride) {
    case 16: return copy(std::integral_constant<size_t, 16>{});
    case 32: return copy(std::integral_constant<size_t, 32>{});
    case 64: return copy(std::integral_constant<size_t, 64>{});
    case 128: return copy(std::integral_constant<size_t, 128>{});
    case 256: return copy(std::integral_constant<size_t, 256>{});
    default: return copy(std::integral_constant<size_t, 0>{});
    }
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
    // Both bits copy the longer one's stride, so that every bit is one copy of a fixed size.
    size_t bitStride = std::max(strideFor(rates, waves.zeroBit, frames), strideFor(rates, waves.oneBit, frames));
    retimer.bits = drawPhases(rates, retimer.period, {&waves.zeroBit, &waves.oneBit}, frames, bitStride);
    retimer.clearingCycle = drawPhases(rates, retimer.period, {&waves.clearingCycle}, frames,
                                       strideFor(rates, waves.clearingCycle, frames));
    retimer.nibbles = joinNibbles(retimer.period, retimer.bits);
    return retimer;
}

size_t retimedRoom(const Retimer& retimer, size_t count) {
    return std::max(8 * count * retimer.bits.stride, 2 * count * retimer.nibbles.stride);
}

size_t drawRetimedBytes(Retimer& retimer, const uint8_t* bytes, size_t count, uint8_t* out) {
    uint8_t* end = retimer.nibbles.stride != 0
                       ? byStride(retimer.nibbles.stride, [&](auto copy) { return copyNibbles<copy>(retimer, bytes, count, out); })
                       : byStride(retimer.bits.stride, [&](auto copy) { return copyBits<copy>(retimer, bytes, count, out); });
    return static_cast<size_t>(end - out);
}

size_t drawRetimedCycle(Retimer& retimer, uint8_t* out) {
    return static_cast<size_t>(copyDrawings<0>(retimer, retimer.clearingCycle, 1, [](size_t) { return 0u; }, out) - out);
}
