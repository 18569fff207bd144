// Faults that a record's sum cannot see, each a small fixture the test draws, and the verdict
// each must get: bytes the device would most likely take wrong, or a load that began and
// was not read, make no verified file; a glitch inside a tone is no fault at all.
#include <functional>

#include "../testSupport.h"
#include "console/console.h"
#include "stream/streamFormat.h"
#include "decode/loadRecord.h"
#include "wavMaker.h"

namespace {

// A bit cycle as drawn: its length in samples, and how far its halves reach.
struct Cycle {
    int length;
    float reach = 0.8f;
};

// Square cycles of 6 and 16 samples (the decision at 11), the low half first.
constexpr int zeroCycle = 6, oneCycle = 16;

std::vector<bool> bitsOf(const Bytes& stream) {
    std::vector<bool> bits;
    for (uint8_t byte : stream) {
        for (int bit = 7; bit >= 0; --bit) bits.push_back((byte >> bit) & 1);
    }
    return bits;
}

std::vector<Cycle> cyclesOf(const std::vector<bool>& bits) {
    std::vector<Cycle> cycles;
    for (bool one : bits) cycles.push_back({one ? oneCycle : zeroCycle});
    return cycles;
}

// A mono float WAV at 44100 Hz of the cycles, with quiet around them.
Bytes drawn(const std::vector<Cycle>& cycles) {
    std::vector<float> samples(1000, 0.0f);
    for (const Cycle& cycle : cycles) {
        samples.insert(samples.end(), static_cast<size_t>(cycle.length / 2), -cycle.reach);
        samples.insert(samples.end(), static_cast<size_t>(cycle.length - cycle.length / 2), cycle.reach);
    }
    samples.insert(samples.end(), 1000, 0.0f);
    return riffWave({chunk("fmt ", floatFormat(44100, 1)), chunk("data", floatData(samples))});
}

uint8_t sumOf(const std::vector<bool>& bits, size_t first, size_t bytes) {
    unsigned sum = 0;
    for (size_t i = 0; i < 8 * bytes; ++i) sum += static_cast<unsigned>(bits[first + i]) << (7 - i % 8);
    return static_cast<uint8_t>(sum);
}

class Verdicts : public ScratchTest {
protected:
    // The stream of a 4096-byte image (16 pages) and the bit where its page 5 record begins.
    Bytes stream;
    size_t page5 = 0;
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(4096, 21));
        ASSERT_EQ(run({"-r", "-d0", "-oa.raw", "a.bin"}).status, 0);
        stream = streamOf(readFile("a.raw"));
        size_t sync = 0;
        while (stream[sync] == toneByte) ++sync;
        page5 = 8 * (sync + 1 + headerRecordSize + 4 * pageRecordSize);
    }
    RunResult verify(const std::vector<Cycle>& cycles) {
        writeFile("f.wav", drawn(cycles));
        return run({"--verify", "-d0", "f.wav"});
    }
};

// The start of the verdict of a page 5 that sums right over bytes a cycle at the decision
// moved.
std::string belowTheFloor() {
    return formatted("f.wav: NOT verified, marginal (load 1: margin below the %.0f %% a load needs, margin 0 %% at ", floorPercent);
}

// Noise splits a cycle of page 5 in two by a weak crossing, a bit gained, and 200 bytes on
// merges a zero and a one into one long cycle, a bit lost: the bytes between move by a bit,
// and the two places are chosen so that the record still sums right. The device would take
// the bytes the sum passes; the long cycle lies beyond the decision's reach.
TEST_F(Verdicts, ABitGainedAndOneLostThatStillSumRightMakeNoVerifiedFile) {
    const std::vector<bool> bits = bitsOf(stream);
    const size_t data = page5 + 16;
    bool found = false;
    for (size_t gained = data; gained < data + 200 && !found; ++gained) {
        for (size_t lost = gained + 1600; lost < gained + 1620 && !found; ++lost) {
            if (bits[lost] || !bits[lost + 1]) continue;
            std::vector<bool> read(bits.begin(), bits.begin() + static_cast<long>(gained));
            read.push_back(false);
            read.insert(read.end(), bits.begin() + static_cast<long>(gained), bits.begin() + static_cast<long>(lost));
            read.push_back(true);
            read.insert(read.end(), bits.begin() + static_cast<long>(lost + 2), bits.end());
            if (sumOf(read, page5, pageRecordSize) != recordSum) continue;
            found = true;
            std::vector<Cycle> cycles = cyclesOf(bits);
            cycles[lost] = {zeroCycle + oneCycle};
            cycles.erase(cycles.begin() + static_cast<long>(lost + 1));
            cycles.insert(cycles.begin() + static_cast<long>(gained), Cycle{zeroCycle, 0.2f});
            RunResult result = verify(cycles);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out.substr(0, belowTheFloor().size()), belowTheFloor()) << result.out;
            EXPECT_NE(result.out.find(" in load 1 page 5/16)"), std::string::npos) << result.out;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(verify(cyclesOf(bits)).status, 0);
}

// The same bit of two bytes of page 5 flipped the opposite ways: the sum stays right. The
// one read as a zero lay on the decision.
TEST_F(Verdicts, TwoOppositeFlipsOfOneBitMakeNoVerifiedFile) {
    const std::vector<bool> bits = bitsOf(stream);
    const size_t bit = 4;  // of a byte, from its most significant
    size_t down = page5 + 16 + bit;
    while (!bits[down]) down += 8;
    size_t up = down + 8 * 100;
    while (bits[up]) up += 8;
    std::vector<Cycle> cycles = cyclesOf(bits);
    cycles[down] = {(zeroCycle + oneCycle) / 2};      // on the decision: read as a zero
    cycles[up] = {(zeroCycle + oneCycle) / 2 + 1};    // past it: read as a one
    RunResult result = verify(cycles);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(0, belowTheFloor().size()), belowTheFloor()) << result.out;
    EXPECT_NE(result.out.find(" in load 1 page 5/16)"), std::string::npos) << result.out;
}

// A multiload of two 2048-byte images as the converter writes it, and where each of its
// stream bytes begins in the WAV.
class Multiloads : public ScratchTest {
public:
    Bytes stream, wav;
    std::vector<size_t> syncs;  // the stream bytes of the two sync bytes
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(2048, 31));
        writeFile("b.bin", startingImage(2048, 32));
        ASSERT_EQ(run({"-d0", "-r", "-otape.raw", "a.bin+b.bin"}).status, 0);
        ASSERT_EQ(run({"-d0", "-otape.wav", "a.bin+b.bin"}).status, 0);
        stream = streamOf(readFile("tape.raw"));
        wav = readFile("tape.wav");
        for (size_t i = 1; i < stream.size() && syncs.size() < 2; ++i) {
            if (stream[i] == syncByte && stream[i - 1] == toneByte && (syncs.empty() || i > syncs[0] + 8 * pageRecordSize)) syncs.push_back(i);
        }
        ASSERT_EQ(syncs.size(), 2u);
    }
    // The first sample of stream byte `byte`, and of bit `bit` in it.
    long sampleOf(size_t byte, int bit = 0) const {
        size_t at = 44 + 4386;
        for (size_t i = 0; i < byte * 8 + static_cast<size_t>(bit); ++i) at += (stream[i / 8] >> (7 - i % 8)) & 1 ? 10 : 6;
        return static_cast<long>(at);
    }
    // The stream byte after the load of the sync byte `sync`.
    size_t loadEnd(size_t sync) const { return sync + 1 + headerRecordSize + 8 * pageRecordSize; }
};

struct ToneFault {
    const char* name;
    std::function<void(const Multiloads&, Bytes&)> edit;
    int status;
    const char* verdict;
};
void PrintTo(const ToneFault& fault, std::ostream* out) { *out << fault.name; }

class ToneFaults : public Multiloads, public ::testing::WithParamInterface<ToneFault> {};

// Samples of noise, as a second signal drowning the first would leave.
void drown(Bytes& wav, long from, long to) {
    uint32_t seed = 5;
    for (long i = from; i < to; ++i) {
        seed = seed * 1103515245 + 12345;
        wav[static_cast<size_t>(i)] = static_cast<uint8_t>(6 + (seed >> 16) % 247);
    }
}

TEST_P(ToneFaults, GetTheirVerdict) {
    const ToneFault& fault = GetParam();
    ASSERT_EQ(run({"--verify", "-d0", "tape.wav"}).status, 0);
    fault.edit(*this, wav);
    writeFile("tape.wav", wav);
    RunResult result = run({"--verify", "-d0", "tape.wav"});
    EXPECT_EQ(result.status, fault.status);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), fault.verdict);
}

// A one cycle of tone byte `byte` (its last bit) drawn as a zero: with the zero before it
// the tone reads as a sync byte's end, and its bytes after as a header record of 55s, wrong.
void fakeSyncAt(const Multiloads& m, Bytes& wav, size_t byte) {
    long one = m.sampleOf(byte, 7), zero = m.sampleOf(byte, 6);
    std::copy(wav.begin() + zero, wav.begin() + one, wav.begin() + one);
    wav.erase(wav.begin() + one + (one - zero), wav.begin() + m.sampleOf(byte + 1));
}

// The middle of the gap tone between the two loads.
long gapMiddle(const Multiloads& m) { return (m.sampleOf(m.loadEnd(m.syncs[0])) + m.sampleOf(m.syncs[1])) / 2; }

// A zero cycle of tone drawn twice, from `at` on: two zeros in a row read as a sync byte's
// end. Returns where the copy begins.
long slipAt(Bytes& wav, long at) {
    while (wav[static_cast<size_t>(at)] != 6 || wav[static_cast<size_t>(at - 1)] == 6) ++at;
    wav.insert(wav.begin() + at, wav.begin() + at, wav.begin() + at + 6);
    return at;
}

long slipInGap(const Multiloads& m, Bytes& wav) { return slipAt(wav, gapMiddle(m)); }

INSTANTIATE_TEST_SUITE_P(Verify, ToneFaults, ::testing::Values(
    // the first load's records drowned after its header tone: the second load reads right
    ToneFault{"first load drowned",
              [](const Multiloads& m, Bytes& wav) { drown(wav, m.sampleOf(m.syncs[0]), m.sampleOf(m.loadEnd(m.syncs[0]))); }, 1,
              "tape.wav: NOT verified (1 load, 8 pages, a load began at 1.100 s and could not be read, margin 99 %)"},
    // ... and its header tone with them: the clearing tone ends, and the gap tone is the
    // first tone found
    ToneFault{"first load and its header tone drowned",
              [](const Multiloads& m, Bytes& wav) { drown(wav, m.sampleOf(0), m.sampleOf(m.loadEnd(m.syncs[0]))); }, 1,
              "tape.wav: NOT verified (1 load, 8 pages, a load began at 0.099 s and could not be read, margin 99 %)"},
    // ... where noise over the first quarter of a header tone is no lost load
    ToneFault{"the first header tone's start drowned",
              [](const Multiloads& m, Bytes& wav) { drown(wav, m.sampleOf(0), m.sampleOf(m.syncs[0] / 4)); }, 0,
              "tape.wav: verified (2 loads, 16 pages, margin 99 %)"},
    // ... nor half a second of it lost a little after its start: the tone before the
    // dropout is the first after the clearing tone
    ToneFault{"a long dropout early in the first header tone",
              [](const Multiloads& m, Bytes& wav) { std::fill_n(wav.begin() + m.sampleOf(m.syncs[0] / 10), 22050, 128); }, 0,
              "tape.wav: verified (2 loads, 16 pages, margin 99 %)"},
    // ... nor a bit misread in it that looks like a sync byte, the tone going on after the
    // wrong header record it begins, and a dropout later in the tone
    ToneFault{"a sync byte misread in the first header tone, then a dropout",
              [](const Multiloads& m, Bytes& wav) {
                  std::fill_n(wav.begin() + m.sampleOf(m.syncs[0] / 2), 4000, 128);
                  fakeSyncAt(m, wav, m.syncs[0] / 4);
              }, 0, "tape.wav: verified (2 loads, 16 pages, margin 99 %)"},
    // ... or lost to silence: nothing that begins like a load is left of it
    ToneFault{"first load lost",
              [](const Multiloads& m, Bytes& wav) {
                  std::fill(wav.begin() + m.sampleOf(m.syncs[0]), wav.begin() + m.sampleOf(m.loadEnd(m.syncs[0])), 128);
              }, 1, "tape.wav: NOT verified (1 load, 8 pages, a load began at 1.098 s and could not be read, margin 99 %)"},
    // the gap tone is followed by no load
    ToneFault{"second load drowned",
              [](const Multiloads& m, Bytes& wav) { drown(wav, m.sampleOf(m.syncs[1]), m.sampleOf(m.loadEnd(m.syncs[1]))); }, 1,
              "tape.wav: NOT verified (1 load, 8 pages, a load began at 7.097 s and could not be read, margin 99 %)"},
    // a cycle gained in the gap tone
    ToneFault{"a slip in the gap tone", [](const Multiloads& m, Bytes& wav) { slipInGap(m, wav); }, 0,
              "tape.wav: verified (2 loads, 16 pages, margin 99 %)"},
    // the signal lost for fewer cycles than a header record holds bits
    ToneFault{"a dropout in the gap tone",
              [](const Multiloads& m, Bytes& wav) { std::fill_n(wav.begin() + gapMiddle(m), 300, 128); }, 0,
              "tape.wav: verified (2 loads, 16 pages, margin 99 %)"},
    ToneFault{"a slip then a dropout in the gap tone",
              [](const Multiloads& m, Bytes& wav) { std::fill_n(wav.begin() + slipInGap(m, wav) + 200, 250, 128); }, 0,
              "tape.wav: verified (2 loads, 16 pages, margin 99 %)"},
    // ... two bytes before the trailer tone ends: no tone comes back to show it
    ToneFault{"a slip at the end of the trailer tone",
              [](const Multiloads& m, Bytes& wav) { slipAt(wav, m.sampleOf(m.stream.size() - 2)); }, 0,
              "tape.wav: verified (2 loads, 16 pages, margin 99 %)"}
));

// Two 2048-byte images at -f2, 48000 Hz, played ever faster until the speed has drifted by
// 300 % at the end (bench/degrade.py): the gap tone lasts 0.95 s, and the second load,
// too fast to read, leaves nothing that begins like one. The gap tone's cycles tell it.
class Drifts : public ScratchTest {};

TEST_F(Drifts, AGapToneSqueezedByDriftStillAsksForItsLoad) {
    ASSERT_TRUE(shell("python3 -c \"import random\n"
                      "for n in (1, 2):\n"
                      "    r = random.Random(n); open('d%d.bin' % n, 'wb').write(bytes(r.getrandbits(8) for _ in range(2048)))\""));
    ASSERT_EQ(run({"-d0", "-f2", "--rate", "48000", "-od.wav", "d1.bin+d2.bin"}).status, 0);
    ASSERT_TRUE(shell("python3 '" + std::string(SOURCE_DIR) + "/bench/degrade.py' d.wav f.wav drift 300"));
    RunResult result = run({"--verify", "-d0", "f.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "f.wav: NOT verified (1 load, 8 pages, a load began at 3.321 s and could not be read, margin 53 %)\n");
}

}  // namespace
