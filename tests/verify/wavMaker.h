// RIFF files made by the tests: chunks laid out as a test wants them, samples in float.
#pragma once

#include <string>
#include <vector>

#include "../testSupport.h"

// A chunk: id, little-endian size, body, and the pad byte an odd size takes.
Bytes chunk(const std::string& id, const Bytes& body);
// "RIFF", size, "WAVE", then the chunks as given.
Bytes riffWave(const std::vector<Bytes>& chunks);
// A format chunk's body.
Bytes pcmFormat(int rate, int channels, int bits);
Bytes floatFormat(int rate, int channels);
// 32-bit float samples, interleaved.
Bytes floatData(const std::vector<float>& samples);
// The 8-bit samples of the program's own WAV as floats from -1 to 1.
std::vector<float> floatsOf(const Bytes& wav);
