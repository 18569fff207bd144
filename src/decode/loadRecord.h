// What verifying one recording finds: its loads, their records and checksums, and how
// close the bit cycles came to the 0/1 decision. Plain values, filled by the decoders and
// read by the text, JSON and SVG writers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cycles/bitDecider.h"
#include "stream/deviceLimits.h"
#include "stream/streamFormat.h"

// Where in the recording something lies: seconds in audio, a byte offset in a raw stream.
struct Position {
    double seconds = 0;
    uint64_t byte = 0;
};

// The closest a bit cycle came to the decision, in percent (see Closest in bitDecider.h),
// and where that cycle lies. Records of a raw stream carry no margin.
struct Margin {
    double percent = 1000;  // above any real margin until a cycle is measured
    Position at;
    bool measured = false;
};

// How a record was read: 1 is the one reading the device makes, with the detector the
// header tone set; more is a harder reading that only decoding may trust (under another
// band or smoothing, or by the shape of its cycles).
struct RecordReading {
    int readings = 1;     // the reading that gave the record, counted from 1
    bool byShape = false; // ... was by the shape of its cycles
    bool first() const { return readings == 1; }
};

struct PageRecord {
    uint8_t pageAndBank = 0;
    bool checksumRight = false;
    Margin margin;
    Position at;
    RecordReading reading;
};

struct LoadRecord {
    Position at;                                  // the sync byte
    std::array<uint8_t, headerRecordSize> header{};
    bool headerRight = false;
    RecordReading headerReading;
    int pagesExpected = 0;                        // from the header record; 0 when it is wrong
    std::vector<PageRecord> pages;                // in the order received
    std::vector<std::array<uint8_t, pageSize>> data;  // their bytes, kept only when decoding
    CycleMeans cycles;
    Margin margin;                                // the closest of the whole load
    int worstRecord = -1;                         // page index of that cycle, -1 for sync and header
    bool cutShort = false;                        // the signal ended or was lost before the load did
    // The tone after its last page did not come back at a byte's start: a bit cycle was
    // lost or gained in the load, though its records summed right.
    bool outOfPhase = false;
    long toneBytes = -1;                          // of header tone before the sync byte; -1 not measured
    bool inverted = false;                        // its cycles ran between rising crossings: the signal came upside down

    uint16_t startAddress() const { return static_cast<uint16_t>(header[startHighAt] << 8 | header[startLowAt]); }
    bool complete() const { return headerRight && static_cast<int>(pages.size()) == pagesExpected; }
};

// Bit cycles counted by their length in whole samples, for the plot.
constexpr int histogramBuckets = 1024;  // longer cycles count in the last bucket
using CycleHistogram = std::array<uint64_t, histogramBuckets>;

// How loud the decoded channel was, to tell a quiet or clipped recording from a noisy one.
struct SignalLevel {
    float peak = 0;         // the largest sample, as a share of full scale
    uint64_t clipped = 0;   // samples at full scale
    uint64_t samples = 0;
};
constexpr float fullScale = 0.99f;   // a sample this large counts as clipped
constexpr float quietPeak = 0.01f;   // -40 dB of full scale: too quiet to trust

// Stretches of signal that looked like the start of a load but whose header record's
// checksum was wrong: noise, or a load whose header was damaged. Counted, not reported.
struct Strays {
    uint64_t count = 0;
    Position first;
};
// Counts the load into the strays when its header record is wrong; whether it did.
bool countedAsStray(Strays& strays, const LoadRecord& load);

struct RecordingReport {
    std::string name;
    std::string error;         // why the file could not be read; nothing else is filled then
    bool raw = false;          // the program's own raw stream, not audio
    double sampleRate = 0;
    int channels = 0;
    std::string channel;       // the channel that was decoded: left, right or mix
    double seconds = 0;        // audio length; bytes for a raw stream
    uint64_t bytes = 0;
    std::vector<LoadRecord> loads;
    CycleHistogram histogram{};
    SignalLevel level;         // of audio only
    std::array<float, 2> channelPeaks{};  // the loudest sample of the left and right channel, of two or more
    Strays strays;
    // Header tones as long as the converter writes, and gap tones, from which no load was
    // read: each a load that most likely began there and could not be read.
    Strays lostLoads;
    bool stoppedEarly = false; // reading stopped after a long stretch with no load
    // The rule of the device that the loads of a file that has none that reads break, when
    // its header tone shows it: none otherwise.
    DeviceRule deviceCannotTake;
};

// The load complete with all checksums right, every record from the first reading and
// none of them below the margin floor.
bool loadVerified(const LoadRecord& load);
// The record's margin is below the floor: its checksum says little.
bool belowFloor(const Margin& margin);
// The rule of the device the load breaks though it reads right: its header tone is too
// short to learn the bit lengths from. None when the device could take it.
DeviceRule deviceRuleOf(const LoadRecord& load);
// The load and page whose cycle came closest to the decision, over the whole recording.
struct WorstCycle {
    int load = -1;  // -1 when no cycle was measured
    int record = -1;
    Margin margin;
};
// Below this margin a recording is called marginal.
constexpr double marginalPercent = 25;
// The mean of the margins of the load's pages, each its weakest bit's, in percent; none when
// no page was measured (a raw stream). The weakest bit of a load, an extreme of thousands of
// cycles, tells badly how close the next reading's would come: in a sweep of degraded
// recordings it lay anywhere from 9 to 33 % across the draws of one noise level. The mean of
// the pages' weakest, one such extreme per page, moves steadily with the damage.
std::optional<double> meanPageMargin(const LoadRecord& load);
// Below this mean of its pages' margins a load is called marginal too, however far its
// weakest bit lay: of the sweep's columns that fail on noise, resampling or flutter, the
// files one step before the failure are so in 82 of 86, where the weakest bit alone called
// 48; 6,129 of its 20,429 files with status 0 are marginal, 3,077 by the weakest bit alone
// (bench/verdictSweep.pageMargins.txt).
constexpr double marginalMeanPercent = 50;
// Below this one a record does not verify: there its sum says little. Of the pages that a
// first reading of degraded recordings gave with their sum right (bench/marginFloor), 1 in
// 19 of those within 3 % of the decision carried wrong bytes, 1 in 227 of those from 3 to
// 8 %, 3 in 21,600 of those from 8 % on, each in a load another page of which failed.
constexpr double floorPercent = 8;
