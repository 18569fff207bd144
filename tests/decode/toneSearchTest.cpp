// The search takes a block's crossings under one detector alone, looking at no more of its
// cycles than it needs, and leaves its edges exactly as taking the crossings one by one in
// time order leaves them; it hands the block back to that only where one of its cycles
// may begin a tone or end a steady run long enough to tell what the device cannot take.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

#include "decode/audioDecoder.h"
#include "decode/loadReading.h"
#include "decode/toneSearch.h"

namespace {

// A run of cycles all alike as long as this may tell what the device cannot take.
constexpr size_t steadyCycles = 8 * leastHeaderTone;

auto fieldsOf(const Edge& edge) {
    return std::tuple(edge.last, edge.lengths, edge.next, edge.alternating, edge.steadyLength, edge.steady, edge.steadyTone,
                      edge.clearing, edge.sinceClearing, edge.toneAfterClearing, edge.toneCounted);
}

bool mayGoAlone(const Edge& edge) {
    return edge.last >= 0 && !edge.clearing && !edge.steadyTone && (edge.sinceClearing == 0 || edge.toneCounted);
}

// The falling crossings `lengths` apart, each followed by a rising one at a share of its
// cycle: a constant share gives the rising edge cycles between each two falling ones'.
std::vector<Crossing> crossingsOf(const std::vector<double>& lengths, std::mt19937& random, bool evenShares) {
    std::uniform_real_distribution<double> share(0.3, 0.7);
    std::vector<Crossing> crossings;
    double time = 10;
    for (double length : lengths) {
        crossings.push_back({time, false, 0.5f, 0.1f});
        crossings.push_back({time + length * (evenShares ? 0.5 : share(random)), true, 0.5f, 0.1f});
        time += length;
    }
    return crossings;
}

// Feeds the crossings in blocks of random sizes to a decoder that takes each block alone
// where it can, as a search block is taken, and to one that takes them one by one; a tone
// begun starts both searching again. With a tone's cycle lengths known, the falling edge
// watches for data that no load holds as well. Counts the blocks taken alone.
void compareSearches(const std::vector<Crossing>& crossings, std::mt19937& random, const std::string& name, bool watching,
                     size_t& alone) {
    AudioDecoder skimmed = makeAudioDecoder(44100, false);
    if (watching) skimmed.means = {3.5, 7};
    AudioDecoder oneByOne = skimmed;
    std::uniform_int_distribution<size_t> blockSize(1, 700);
    for (size_t at = 0, blocks = 0; at < crossings.size(); ++blocks) {
        size_t end = std::min(crossings.size(), at + (blocks % 8 == 7 ? 2000 : blockSize(random)));
        std::vector<Crossing> block(crossings.begin() + static_cast<long>(at), crossings.begin() + static_cast<long>(end));
        Detection& detection = skimmed.detections[0];
        const auto edges = detection.edges;
        bool could = mayGoAlone(edges[0]) && mayGoAlone(edges[1]);
        detection.crossings = block;
        bool tookAlone = searchAlone(skimmed, 0);
        if (!tookAlone) {
            detection.edges = edges;
            for (const Crossing& crossing : block) takeCrossing(skimmed, 0, crossing);
        }
        bool further = false;  // a cycle that may do more than change its edge
        for (const Crossing& crossing : block) {
            takeCrossing(oneByOne, 0, crossing);
            const Edge& edge = oneByOne.detections[0].edges[crossing.rising];
            further |= edge.alternating + 1 >= toneWindow || edge.steady == steadyCycles;
        }
        for (bool rising : {false, true}) {
            ASSERT_EQ(fieldsOf(detection.edges[rising]), fieldsOf(oneByOne.detections[0].edges[rising]))
                << name << ": block at crossing " << at << ", rising " << rising << ", alone " << tookAlone;
        }
        ASSERT_EQ(skimmed.state, oneByOne.state) << name << " at " << at;
        ASSERT_EQ(std::tuple(skimmed.outside.cycles, skimmed.outside.repeats, skimmed.loads.size()),
                  std::tuple(oneByOne.outside.cycles, oneByOne.outside.repeats, oneByOne.loads.size()))
            << name << " at " << at;
        if (could) {
            EXPECT_EQ(tookAlone, !further) << name << ": block at crossing " << at;
        }
        alone += tookAlone;
        if (oneByOne.state != AudioDecoder::State::search) {
            startSearch(skimmed);
            startSearch(oneByOne);
        }
        at = end;
    }
}

// Cycles of noise between runs of each kind the search stops at or may nearly stop at: cycles
// that alternate (scattered, and a step apart that breaks no run surely) for about a tone's
// window, runs of one length about as long as the steady run the search stops at, a run
// that wavers as far from its first cycle as it may either way, one that drifts a little at
// every cycle, and a test tone long over many blocks.
TEST(ToneSearch, TakesABlockAloneExactlyWhereTakingItsCyclesOneByOneWouldChangeOnlyTheirEdges) {
    std::mt19937 random(33);
    std::uniform_real_distribution<double> unit(0, 1);
    auto noise = [&](std::vector<double>& lengths, size_t cycles, double shortest, double longest) {
        for (size_t i = 0; i < cycles; ++i) lengths.push_back(shortest + (longest - shortest) * unit(random));
    };
    using Run = std::function<void(std::vector<double>&, size_t)>;
    const std::vector<std::pair<std::string, Run>> runs{
        {"noise", [&](auto& lengths, size_t) { noise(lengths, 400, 1.5, 7); }},
        {"smoothed noise", [&](auto& lengths, size_t) { noise(lengths, 400, 4, 15); }},
        {"scattered alternation",
         [&](auto& lengths, size_t cycles) {
             for (size_t i = 0; i < cycles; ++i) lengths.push_back(i % 2 ? 5.5 + 3.5 * unit(random) : 3 + 1.5 * unit(random));
         }},
        {"close alternation",
         [&](auto& lengths, size_t cycles) {
             for (size_t i = 0; i < cycles; ++i) lengths.push_back((i % 2 ? 6.55 : 6.0) + 0.05 * unit(random));
         }},
        {"steady",
         [&](auto& lengths, size_t cycles) {
             for (size_t i = 0; i < cycles; ++i) lengths.push_back(20 + 0.24 * (unit(random) - 0.5));
         }},
        {"wavering",
         [&](auto& lengths, size_t cycles) {
             for (size_t i = 0; i < cycles; ++i) lengths.push_back(i == 0 ? 20 : i % 2 ? 20.28 : 19.73);
         }},
        {"drift",
         [&](auto& lengths, size_t cycles) {
             for (size_t i = 0; i < cycles * 2; ++i) lengths.push_back(12 + 0.1 * static_cast<double>(i));
         }},
        {"test tone", [&](auto& lengths, size_t cycles) { lengths.insert(lengths.end(), cycles * 20, 44.1); }},
    };
    for (auto [evenShares, watching] : {std::pair(true, false), std::pair(false, false), std::pair(false, true)}) {
        for (const auto& [name, run] : runs) {
            std::vector<double> lengths;
            for (size_t gap : {5, 40, 90}) {
                for (size_t cycles : {26, 28, 29, 30, 31, 32, 33, 60, 61, 62, 63, 64, 65, 66}) {
                    noise(lengths, gap + cycles % 7, 1.5, 7);
                    run(lengths, cycles);
                }
            }
            noise(lengths, 100, 1.5, 7);
            size_t alone = 0;
            compareSearches(crossingsOf(lengths, random, evenShares), random, name, watching, alone);
            EXPECT_GT(alone, 0u) << name;
        }
    }
}

// The search takes each edge's crossings as every second one of a block: a reader that
// hands out both directions hands them out in turn, through noise, silence and blocks of
// any size, for crossings a block goes without.
TEST(ToneSearch, ReadersThatHandOutBothDirectionsHandThemOutInTurn) {
    std::mt19937 random(7);
    std::normal_distribution<float> hiss(0, 0.3f);
    std::uniform_int_distribution<size_t> blockSize(1, 5000);
    std::vector<float> samples(400000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = i / 50000 % 3 == 1 ? 0.0f : hiss(random);
    for (const Detector& detector : searchDetectors) {
        CycleReader reader = makeCycleReader(44100, detector);
        std::vector<Crossing> all, block;
        for (size_t at = 0; at < samples.size();) {
            size_t count = std::min(blockSize(random), samples.size() - at);
            block.clear();
            readCrossings(reader, samples.data() + at, count, block);
            all.insert(all.end(), block.begin(), block.end());
            at += count;
        }
        ASSERT_GT(all.size(), samples.size() / 20) << detector.width;
        for (size_t i = 1; i < all.size(); ++i) ASSERT_NE(all[i].rising, all[i - 1].rising) << detector.width << " at " << i;
    }
}

}  // namespace
