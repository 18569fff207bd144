// The decoding core: blocks of samples of one channel, at any rate, in; the loads they
// carry out. It sees only samples, never a file, so any source can feed it.
#pragma once

#include <cstddef>

#include "decode/decoderState.h"

AudioDecoder makeAudioDecoder(double sampleRate, bool keepData);
void decodeSamples(AudioDecoder& decoder, const float* samples, size_t count);
// Ends the input: a load still being read is kept as cut short. `stoppedEarly`: the reading
// was given up while the signal went on, so a tone still sounding has not ended and is no
// load that could not be read.
void finishDecoding(AudioDecoder& decoder, bool stoppedEarly = false);
