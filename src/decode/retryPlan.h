// What reading a failing record again takes: the readings to try in their order, under
// other bands, other smoothing and by the shape of its cycles, and the samples and the
// decoder's state kept from where the record began (see RecordRetry).
#pragma once

#include <cstddef>
#include <optional>

#include "decode/decoderState.h"

// How a record is read again: under a detector, or by the shape of its cycles (the
// detector then reads what follows the record).
struct RetryReading {
    Detector detector;
    bool byShape = false;
};

// The record's next reading under the detection's own detector, none once every one was tried.
std::optional<RetryReading> nextReading(const RecordRetry& retry, const Detector& own);
// Keeps the block's samples behind those of the record being read, if any, and where
// each reader stood as it began.
void keepBlock(AudioDecoder& decoder, const float* samples, size_t count);
// Keeps what reading a record again from its first cycle needs; a record that begins
// while one is read again, before the block being read, cannot be.
void keepRecordStart(AudioDecoder& decoder, double firstCrossing);
// Asks for the record being read to be read again, when it can be: once under each
// detector. Whether it will be.
bool askRetry(AudioDecoder& decoder);
// How the record just ended was read.
RecordReading readingOf(const RecordRetry& retry);
