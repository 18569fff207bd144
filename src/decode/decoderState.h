// What the decoder holds between one crossing and the next: each detection's crossings and
// the cycles its edges measured, the state the decoder is in, the tone and the load being
// read, what a record needs to be read again, and what the search noted. The decoder's
// steps (toneSearch, loadReading, retryPlan, recordRetry, lostLoads) all work on it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cycles/bitDecider.h"
#include "cycles/cycleReader.h"
#include "cycles/humFilter.h"
#include "decode/loadRecord.h"
#include "decode/recordReader.h"
#include "stream/deviceLimits.h"

// The detectors a search runs side by side, from the least smoothing to the most: the
// smoothing a signal wants depends on its cycle lengths, which only its header tone tells.
// A cycle's halves should each keep a few samples after smoothing: a moving average wider
// than about a third of the short cycle blurs them into each other, a narrower one lets
// more noise through.
constexpr size_t detectorCount = 3;
constexpr std::array<Detector, detectorCount> searchDetectors{{{1, 0.15f}, {2, 0.15f}, {5, 0.15f}}};

// A cycle is bounded by crossings of one direction: falling ones in the signal as
// written, rising ones when it is inverted. Both are measured until a header tone
// shows which one alternates short and long.
struct Edge {
    double last = -1;  // the last crossing in this direction, -1 before the first
    std::array<double, toneWindow> lengths{};  // the latest cycles, a ring
    size_t next = 0;
    size_t alternating = 0;  // how many of the latest cycles alternate short and long
    double steadyLength = 0; // the length of the latest run of cycles all alike
    size_t steady = 0;       // ... and how many it holds
    bool steadyTone = false; // the run is a tone of one length on both edges
    bool clearing = false;   // ... the clearing tone
    size_t sinceClearing = 0;  // cycles since the clearing tone ended; 0 before it did
    size_t toneAfterClearing = 0;  // the cycles alternating right after it
    bool toneCounted = false;  // ... which have ended
};

// One way of finding crossings, with the cycles it measures.
struct Detection {
    CycleReader reader;
    std::vector<Crossing> crossings;  // one block's crossings
    std::array<Edge, 2> edges;        // [rising]
    double after = -1;  // crossings up to this time were taken from another detection
};

// Bit cycles read in search, to find data that no load holds.
struct OutsideRun {
    double start = 0;      // the first cycle of the run, in samples
    size_t cycles = 0;     // cycles in a row that read cleanly as bits
    size_t repeats = 0;    // ... of which as many alike the one before
    bool lastOne = false;
    bool reported = false; // the run, or the load it belongs to, is counted already
};

// Header tone as the search found it, from its first cycle to where it last ran, while no
// load has begun from it. A break shorter than a load leaves it one tone.
struct ToneRun {
    double start = -1;       // in samples; -1: none
    double end = 0;
    size_t cycles = 0;       // of tone read in it
    // Its cycles in half a second at the speed of the load before it, or at its own: the
    // count of a tone's cycles stays what the converter wrote however the speed drifts.
    double halfSecond = 0;
    bool afterLoad = false;  // it went on from a load's end: a trailer tone, or a gap tone
};

// A record whose checksum is wrong, or whose signal seems lost, is read again from its
// first cycle under other hysteresis bands: a narrow band keeps weak half cycles that a
// wide one loses, a wide one ignores noise that a narrow one takes for a crossing, and
// no one band reads every noisy file best. The samples since the block in which the record
// began are kept for it, and the decoder as the record began.
struct RecordStart {
    double firstCrossing = 0;  // the crossing that begins the record's first cycle
    CycleMeans means;
    std::array<float, 2> meanPeak{};
    Margin loadMargin;
    int worstRecord = -1;
    size_t pages = 0;
    Closest recordClosest;  // the sync byte's closest, for the header record
    CycleHistogram histogram{};
};

struct RecordRetry {
    std::vector<float> samples;  // from the block in which the record began, to the current one's end
    size_t blockAt = 0;          // where the current block begins in them
    std::array<CycleReader, detectorCount> blockReaders{};  // each detection's reader as it began
    bool blockKnown = true;      // blockReaders hold the current block's start
    CycleReader reader;          // the active reader as the record's first block began
    RecordStart start;
    bool ready = false;          // a record is being read and can be read again
    bool wanted = false;         // ... and is to be, once the crossing being taken is done
    bool restarting = false;     // the record is being read again, its first cycle still to come
    size_t readings = 1;         // of the record so far
    bool byShape = false;        // the latest was by the shape of its cycles
    size_t detectors = 0;        // it may be read under, of those in the order of trying
    size_t lostRecords = 0;      // of the load, wrong under every detector
};

struct AudioDecoder {
    enum class State { search, tone, records, trailer };
    double sampleRate = 0;
    HumRemover hum;              // watched while a tone is sought; once it shows, every sample goes through it
    std::vector<float> humFree;  // the block with the hum taken out
    std::array<Detection, detectorCount> detections;
    size_t active = 0;  // the detection that reads the tone and the load, once one is found
    Detector own;       // ... and the detector it reads them with
    State state = State::search;
    bool rising = false;        // the direction that bounds cycles, once learned
    CycleMeans means;
    bool lastOne = false;       // the previous bit of the header tone
    bool phaseKnown = true;     // ... is known: not so right after a cycle that broke the tone
    uint8_t toneBits = 0;       // its last eight bits
    size_t sinceBreak = 0;      // cycles of tone alternating since it was found or last broke
    // A tone that broke where a tone drawn with the zero bit the longer ends its sync byte,
    // and went on: the lengths of its bits, the longer first, until the tone shows it was a
    // misread bit or the search starts again.
    std::optional<std::array<double, 2>> turnedSync;
    // What the device could not take, as its header tone showed (see RecordingReport).
    DeviceRule deviceCannotTake;
    // The last eight tone cycles: the sync byte's, once it has ended.
    std::array<Closest, 8> toneCycles{};
    size_t toneCount = 0;

    RecordReader records;
    // The cycles of the header record being read (start, length), to read them again as
    // header tone when its checksum is wrong: a bit misread in the tone shortly before the
    // sync byte looks like the end of one.
    std::array<std::array<double, 4>, 8 * headerRecordSize> headerCycles{};  // start, length, peak, band
    size_t headerCycleCount = 0;
    // A load whose header record was wrong, kept until the tone it came from shows whether
    // a right one follows; then it was no load but a misread bit.
    std::optional<LoadRecord> wrongHeader;
    int bits = 0;
    uint8_t byte = 0;
    int toneBytesAfter = 0;      // bytes of tone read after a load's last page
    Closest recordClosest;       // of the record being read
    // How far the weakest crossing of the record got past the hysteresis band, in percent
    // of how far the crossings of its bit value get on average (see Crossing::peak), and
    // where it lies.
    float recordWeakest = 100;
    double recordWeakestAt = 0;
    std::array<float, 2> meanPeak{};  // [one]: the mean peak of the cycles of each value
    double recordStart = 0;      // its first cycle, in samples

    OutsideRun outside;
    ToneRun toneRun;
    // A load whose header record was wrong, held until the tone it came from shows whether
    // it was a glitch inside that tone, or the header of a load that could not be read.
    std::optional<LoadRecord> heldStray;
    double loadEndedAt = -1;     // the last cycle of the last load read, in samples
    CycleMeans loadEndedCycles;  // ... and the cycles of its header tone
    Strays lostLoads;            // header and gap tones from which no load was read
    double clearingEnd = -1;     // where the clearing tone ended, until a load follows it
    double toneAfterClearing = -1;  // ... and where the first tone after it began
    std::vector<LoadRecord> loads;
    CycleHistogram histogram{};
    RecordRetry retry;
};

// Where a time in samples lies in the recording.
inline Position positionOf(const AudioDecoder& decoder, double time) { return {time / decoder.sampleRate, 0}; }
