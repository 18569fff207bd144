// Reads bit cycles by their shape rather than by where the signal crosses its mid level.
// A lossy codec at a modest bit rate can smear a stretch of the fastest cycles so that one
// half of a cycle never reaches the mid level, or a crossing moves by two samples: every
// hysteresis band and smoothing then misreads it, and the record's bits slip. Yet the
// samples still agree better with the cycles the converter wrote than with any other pair
// of bits in their place, so a record that reads wrong under every detector is read once
// more this way.
#pragma once

#include <cstddef>
#include <vector>

#include "cycles/bitDecider.h"
#include "cycles/cycleReader.h"

// Appends a crossing at the end of each of the `cycles` that follow the crossing at `start`,
// or as many as the samples hold, and none past where the signal fades well below `level`,
// how far a half cycle of the signal reaches from the mid level. `samples[0]` lies at time
// `first`, in the same samples as `start`; cycles are bounded by rising crossings when
// `rising`, so that their first half lies above the mid level. The crossings carry no peak
// and no band: no hysteresis placed them.
void readByShape(const float* samples, size_t count, double first, double start, const CycleMeans& means, bool rising,
                 float level, size_t cycles, std::vector<Crossing>& out);
