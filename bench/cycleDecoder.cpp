// cycleDecoder: a second, separate reader of the load stream, the yardstick bench/verdictSweep
// sets the converter's verifier beside. It shares nothing with the program: written from the
// stream's layout alone, it reads what a careful decoder of cycle lengths would, once, with
// one fixed configuration.
//
//   c++ -O2 -std=c++17 -o cycleDecoder bench/cycleDecoder.cpp
//   cycleDecoder FILE.wav PREFIX
//
// Reads a RIFF/WAVE file (8-bit unsigned, 16-, 24- or 32-bit integer or 32-bit float PCM, any
// channel count, the channels summed) and writes each load it reads whole, every record's sum
// right, to PREFIX-N.bin (N from 1, in the order found): the 8 bytes of its header record and
// then its page records of 258 bytes (page&bank byte, checksum, 256 data bytes) as they came.
// Prints a line per load begun ("load 1 at 1.101 s: 8 pages -> PREFIX-1.bin", or "load at
// 3.300 s failed: page 5 of 8 sums wrong"). Status 0 when it ran, 2 for a file it cannot read.
//
// How it reads: the mean is taken out by a one-pole high-pass; a falling crossing (every bit
// cycle begins low) is taken when the signal drops below a small hysteresis under zero after
// having been above one over it, and placed by linear interpolation where it crossed zero;
// the times between falling crossings are the bit cycles. A tone (every byte 01010101) is a
// run of cycles alternating short and long; from it the two lengths are learnt, their mean
// is the decision, and both follow the cycles read, so a slow change of speed is followed.
// Two short cycles in a row end the tone: the sync byte. Then the header record (its 8
// bytes sum to 0x55), the page records it counts (each sums to 0x55), and the search for the
// next tone, for the next load of a multiload.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Audio {
    double rate = 0;
    std::vector<float> samples;  // the channels summed, full scale about 1
};

uint32_t little(const std::vector<unsigned char>& b, size_t at, unsigned bytes) {
    uint32_t v = 0;
    for (unsigned i = bytes; i-- > 0;) v = v << 8 | b[at + i];
    return v;
}

// The samples of a WAVE file, or an empty rate when it is none this reads.
Audio readWav(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Audio audio;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return audio;
    unsigned format = 0, channels = 0, bits = 0;
    double rate = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        size_t size = little(b, at + 4, 4);
        size_t body = at + 8, end = std::min(b.size(), body + size);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
            format = little(b, body, 2);
            channels = little(b, body + 2, 2);
            rate = little(b, body + 4, 4);
            bits = little(b, body + 14, 2);
            if (format == 0xFFFE && size >= 26) format = little(b, body + 24, 2);  // the extensible form's subformat
        } else if (std::memcmp(b.data() + at, "data", 4) == 0 && channels > 0) {
            unsigned width = bits / 8;
            bool known = (format == 1 && width >= 1 && width <= 4) || (format == 3 && width == 4);
            if (!known) return audio;
            size_t frames = (end - body) / (width * channels);
            audio.samples.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                double sum = 0;
                for (unsigned c = 0; c < channels; ++c) {
                    size_t p = body + (f * channels + c) * width;
                    uint32_t raw = little(b, p, width);
                    if (format == 3) {
                        float v;
                        std::memcpy(&v, &raw, 4);
                        sum += v;
                    } else if (width == 1) {
                        sum += (raw - 128.0) / 128.0;
                    } else {
                        unsigned shift = 32 - 8 * width;
                        sum += static_cast<int32_t>(raw << shift) / 2147483648.0;
                    }
                }
                audio.samples[f] = static_cast<float>(sum / channels);
            }
            audio.rate = rate;
            return audio;
        }
        at = body + size + (size & 1);
    }
    return audio;
}

// The times (in samples) at which the signal falls through zero, the mean taken out.
std::vector<double> fallingCrossings(const Audio& audio) {
    const double highPass = 100.0;      // Hz: far under the slowest bit cycle, well over the mean's drift
    const double envelopeTime = 0.005;  // s: the level the hysteresis is a share of
    const double hysteresis = 0.25;     // of the mean absolute level: a codec's ringing stays inside it
    const double pi = 3.14159265358979323846;
    const double keep = std::exp(-2 * pi * highPass / audio.rate);
    const double follow = 1.0 / (envelopeTime * audio.rate);
    std::vector<double> crossings;
    double previousIn = 0, y = 0, level = 0, fell = 0;
    bool high = false;
    for (size_t n = 0; n < audio.samples.size(); ++n) {
        double x = audio.samples[n], before = y;
        y = keep * (y + x - previousIn);
        previousIn = x;
        level += (std::fabs(y) - level) * follow;
        if (before >= 0 && y < 0) fell = static_cast<double>(n) - 1 + before / (before - y);  // the latest fall
        double h = hysteresis * level;
        if (high && y < -h) {
            high = false;
            crossings.push_back(fell);
        } else if (!high && y > h) {
            high = true;
        }
    }
    return crossings;
}

// The bit cycles: cycle k runs from crossing k to crossing k + 1.
struct Cycles {
    std::vector<double> at;
    double length(size_t k) const { return at[k + 1] - at[k]; }
    size_t count() const { return at.size() < 2 ? 0 : at.size() - 1; }
};

// The two cycle lengths as learnt and followed; a cycle longer than their mean is a one.
struct Lengths {
    double zero = 0, one = 0;
    int bit(double length) {
        const double follow = 1.0 / 32;  // a slow change of speed, not a single cycle's scatter
        bool isOne = length > (zero + one) / 2;
        double& mean = isOne ? one : zero;
        mean += (length - mean) * follow;
        return isOne;
    }
};

// Cycles alternating short and long that make a tone: random data alternates that long once
// in 2^31 places.
const int toneCycles = 32;

struct Tone {
    size_t next;  // the first cycle after the run
    Lengths lengths;
};

// The first run of cycles alternating short and long from cycle FROM, at least long enough to
// tell a tone from data, and the two lengths it holds; NEXT is count() when there is none.
Tone findTone(const Cycles& cycles, size_t from) {
    const double leastRatio = 1.2, mostRatio = 3.5;  // long over short: every speed's lies between
    const double pairScatter = 0.2;                 // a pair's length against the run's
    int run = 0;
    double pair = 0;
    bool rising = false;
    for (size_t k = from + 1; k < cycles.count(); ++k) {
        double a = cycles.length(k - 1), b = cycles.length(k), sum = a + b;
        double ratio = std::max(a, b) / std::max(1e-9, std::min(a, b));
        bool fits = ratio >= leastRatio && ratio <= mostRatio;
        if (fits && run > 0 && (std::fabs(sum - pair) > pairScatter * pair || (b > a) == rising)) fits = false;
        if (!fits) {
            run = 0;
            continue;
        }
        pair = run == 0 ? sum : pair + (sum - pair) / 8;
        rising = b > a;
        if (++run < toneCycles) continue;
        Tone tone{k + 1, {}};
        int zeros = 0, ones = 0;
        for (size_t j = k + 1 - toneCycles; j <= k; ++j) {
            double length = cycles.length(j);
            (length < pair / 2 ? tone.lengths.zero : tone.lengths.one) += length;
            (length < pair / 2 ? zeros : ones) += 1;
        }
        tone.lengths.zero /= zeros;
        tone.lengths.one /= ones;
        return tone;
    }
    return Tone{cycles.count(), {}};
}

// Follows a tone from cycle K, after RUN alternating cycles, to the sync byte (two zeros in a
// row after seven alternating bits): true with K the first cycle after it; false with K
// where the tone ended another way (two breaks of its alternation close together).
bool findSync(const Cycles& cycles, size_t& k, Lengths& lengths, int run) {
    const int glitchesApart = 16;  // cycles
    int previous = -1;
    for (; k < cycles.count(); ++k) {
        int bit = lengths.bit(cycles.length(k));
        if (bit != previous) {
            ++run;
        } else if (bit == 0 && run >= 7) {
            ++k;
            return true;
        } else if (run < glitchesApart) {
            return false;
        } else {
            run = 0;
        }
        previous = bit;
    }
    return false;
}

// Reads COUNT bytes from cycle K on, most significant bit first; false at the end of the cycles.
bool readBytes(const Cycles& cycles, size_t& k, Lengths& lengths, size_t count, std::vector<uint8_t>& out) {
    for (size_t i = 0; i < count; ++i) {
        if (k + 8 > cycles.count()) return false;
        int byte = 0;
        for (int b = 0; b < 8; ++b) byte = byte << 1 | lengths.bit(cycles.length(k++));
        out.push_back(static_cast<uint8_t>(byte));
    }
    return true;
}

bool sumsRight(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    unsigned sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += bytes[i];
    return (sum & 0xFF) == 0x55;
}

struct Load {
    double seconds;
    std::vector<uint8_t> bytes;  // the header record, then the page records
    std::string failure;         // empty for a load read whole
};

// Reads the load whose sync ends before cycle K: no bytes and no failure when its header
// record sums wrong (the sync was a glitch of the tone), a failure when a page record does
// or the cycles end inside the load.
Load readLoad(const Cycles& cycles, size_t& k, Lengths& lengths, double rate) {
    Load load{cycles.at[k] / rate, {}, {}};
    if (!readBytes(cycles, k, lengths, 8, load.bytes) || !sumsRight(load.bytes, 0, 8)) {
        load.bytes.clear();
        return load;
    }
    int pages = load.bytes[3] == 0 ? 256 : load.bytes[3];
    for (int page = 0; page < pages; ++page) {
        size_t from = load.bytes.size();
        char why[80];
        if (!readBytes(cycles, k, lengths, 258, load.bytes)) {
            std::snprintf(why, sizeof why, "cut short after %d of %d pages", page, pages);
        } else if (!sumsRight(load.bytes, from, 258)) {
            std::snprintf(why, sizeof why, "page %d of %d sums wrong", page + 1, pages);
        } else {
            continue;
        }
        load.failure = why;
        return load;
    }
    return load;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: cycleDecoder FILE.wav PREFIX\n");
        return 2;
    }
    Audio audio = readWav(argv[1]);
    if (audio.rate <= 0) {
        std::fprintf(stderr, "%s: not a WAVE file this reads\n", argv[1]);
        return 2;
    }
    Cycles cycles{fallingCrossings(audio)};
    int written = 0;
    for (size_t k = 0; k < cycles.count();) {
        Tone tone = findTone(cycles, k);
        k = tone.next;
        for (int run = toneCycles; findSync(cycles, k, tone.lengths, run); run = 0) {
            size_t afterSync = k;
            Load load = readLoad(cycles, k, tone.lengths, audio.rate);
            if (load.bytes.empty()) {  // a glitch of the tone looked like the sync: follow the tone on
                k = afterSync;
                continue;
            }
            if (!load.failure.empty()) {
                std::printf("load at %.3f s failed: %s\n", load.seconds, load.failure.c_str());
                break;
            }
            std::string name = std::string(argv[2]) + "-" + std::to_string(++written) + ".bin";
            std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(load.bytes.data()),
                                                        static_cast<std::streamsize>(load.bytes.size()));
            std::printf("load %d at %.3f s: %zu pages -> %s\n", written, load.seconds,
                        (load.bytes.size() - 8) / 258, name.c_str());
            break;
        }
    }
    return 0;
}
