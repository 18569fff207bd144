// A record whose checksum is wrong, or whose signal seems lost, read again from its first
// cycle under the next reading of its plan (retryPlan.h), and the rest of the block after it.
#pragma once

#include "decode/decoderState.h"

// Reads the failing record again from its first cycle under the next reading, and the
// rest of the block after it.
void readRecordAgain(AudioDecoder& decoder);
