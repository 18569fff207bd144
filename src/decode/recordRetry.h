// A record whose checksum is wrong, or whose signal seems lost, is read again from its
// first cycle under other hysteresis bands: a narrow band keeps weak half cycles that a
// wide one loses, a wide one ignores noise that a narrow one takes for a crossing, and
// no one band reads every noisy file best. The samples since the block in which the record
// began are kept for it, and the decoder as the record began.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "cycles/bitDecider.h"
#include "cycles/cycleReader.h"
#include "decode/loadRecord.h"
#include "decode/toneSearch.h"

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

struct AudioDecoder;

// Keeps the block's samples behind those of the record being read, if any, and where
// each reader stood as it began.
void keepBlock(AudioDecoder& decoder, const float* samples, size_t count);
// Keeps what reading a record again from its first cycle needs; a record that begins
// while one is read again, before the block being read, cannot be.
void keepRecordStart(AudioDecoder& decoder, double firstCrossing);
// Asks for the record being read to be read again, when it can be: once under each
// detector. Whether it will be.
bool askRetry(AudioDecoder& decoder);
// Reads the failing record again from its first cycle under the next detector, and the
// rest of the block after it.
void readRecordAgain(AudioDecoder& decoder);
// How the record just ended was read.
RecordReading readingOf(const RecordRetry& retry);
