// Header and gap tones that led to no load, and loads whose header record was wrong held
// back until the tone they came from shows what they were: the decoder's account of the
// loads it could not read.
#pragma once

#include "decode/decoderState.h"

// The load with a wrong header record held back goes into the loads, if any.
void pushHeldStray(AudioDecoder& decoder);
// Holds the load with a wrong header record back, after the one held before.
void holdStray(AudioDecoder& decoder, LoadRecord&& load);
// The load with a wrong header record goes into the report after all, unless the tone
// it came from shows it was none.
void keepWrongHeader(AudioDecoder& decoder);
// The tone run led to no load: one long enough is a load that could not be read, and a
// wrong header record read from it is that load's, not a second stretch. `recordingEnd`:
// where the recording ended, in samples, once it has; -1 before.
void settleTone(AudioDecoder& decoder, double recordingEnd = -1);
// A tone found at `start`, with its cycles' means: the one before goes on, or is settled.
void beginToneRun(AudioDecoder& decoder, double start, const CycleMeans& means);
// The clearing tone ended at `end`, in samples.
void clearingToneEnded(AudioDecoder& decoder, double end);
// A load's header record was read right: if it is the first since the clearing tone, the
// tone it came from shows whether a load before it was lost.
void followClearingTone(AudioDecoder& decoder);
