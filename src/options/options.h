// The options record: every setting the command line makes, fixed once it is parsed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/imageChoices.h"

// The choices for the images (device, scheme, header values) are its base.
struct Options : ImageChoices {
    int32_t detail = 1;          // console detail level 0 to 9
    int32_t speed = 1;           // load speed 0 to 4, selects the bit waveforms
    int32_t use44k = 1;          // 1: 44100 Hz, 0: 22050 Hz
    int32_t sendBlankPages = 0;  // -p: blank pages are sent like all others
    int32_t volumeSet = 0;       // volume was given
    int32_t zeroLen = 0;         // custom zero-bit length in samples, 0: from the table
    int32_t oneLen = 0;          // custom one-bit length in samples, 0: from the table
    int32_t rawOutput = 0;       // write the stream bytes instead of WAV audio
    float headerSecs = 1.0f;     // header tone length in seconds
    float clearSecs = 0.1f;      // clearing tone length in seconds
    std::string outName;         // output file name (-o)
    std::string outPrefix;       // prefix of every output name when several groups are queued
    int32_t volume = 10;         // volume 1 to 10, read only when volumeSet is 1
    bool assumeYes = false;      // --yes: answer the many-files question in advance
    bool toStdout = false;       // -o- or -o naming the file standard output is: the data goes there
    std::vector<std::string> groups;  // the load groups, each distinct text once, in order
};

// The longest texts the record holds: a load-group argument and an output name.
constexpr size_t maxGroupText = 255;
constexpr size_t maxOutName = 1023;
