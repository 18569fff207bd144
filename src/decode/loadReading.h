// The header tone and the load once a search has found them: the tone followed bit by bit
// to its sync byte, the records read bit by bit into bytes with each cycle's margin, and the
// tone after the load's last page judged for its byte phase; and the step that hands each
// crossing to the state the decoder is in.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "decode/decoderState.h"

// Moves the mean peak of the cycles of one bit value toward this cycle's.
void learnPeak(std::array<float, 2>& meanPeak, bool one, float peak);
// Takes a cycle of the header tone.
void followTone(AudioDecoder& decoder, double start, double length);
// Takes a bit cycle of a record, whose crossing passed `band` with `peak`.
void readRecordBit(AudioDecoder& decoder, double start, double length, float peak, float band);
// Takes a cycle of the tone after the load's last page.
void readToneAfterLoad(AudioDecoder& decoder, double length);
// Takes the crossings from `i` on that end bit cycles of a page record needing no more than
// a bit's step and a byte's, as readRecordBit would; returns the first one that needs more:
// another edge's, a lost signal, a record's first byte or its last bit.
size_t takePlainBits(AudioDecoder& decoder, const std::vector<Crossing>& crossings, size_t i);
// The load being read ends, `cutShort` when the signal did before it, and the search starts again.
void endLoad(AudioDecoder& decoder, bool cutShort);
// One crossing of the detection `from`: the cycle it ends goes to the state's step.
void takeCrossing(AudioDecoder& decoder, size_t from, const Crossing& crossing);
