// Where the decoder's samples come from: a sound file, or samples handed in by a page
// that decoded the audio itself. Frames are interleaved, one float per channel.
#pragma once

#include <cstddef>
#include <functional>

struct SampleSource {
    double sampleRate = 0;
    int channels = 0;
    // Fills up to `frames` frames and returns how many it gave; 0 at the end.
    std::function<size_t(float* interleaved, size_t frames)> read;
};
