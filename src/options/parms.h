// The options record: every setting the command line can make, read by the whole run.
#pragma once

#include <cstdint>
#include <string>

struct QNode;

struct Parms {
    int32_t detail = 1;          // console detail level 0 to 9
    int32_t speed = 1;           // load speed 0 to 4, selects the bit waveforms
    int32_t use44k = 1;          // 1: 44100 Hz, 0: 22050 Hz
    int32_t multiLoadSet = 0;    // multiLoadByte was given
    int32_t forceBlank = 0;      // send blank pages too (-p, or an MB image was identified)
    int32_t startSet = 0;        // startHi and startLo were given
    int32_t volumeSet = 0;       // volume was given
    char cartType = 'c';         // 's' Supercharger, 'c' Cuttle Cart
    int32_t zeroLen = 0;         // custom zero-bit length in samples, 0: from the table
    int32_t oneLen = 0;          // custom one-bit length in samples, 0: from the table
    int32_t controlByte = 0;     // control byte for every image, 0: not given
    int32_t rawOutput = 0;       // write the stream bytes instead of WAV audio
    int32_t groupCount = 0;      // distinct load groups queued
    int32_t bankSwitch = -1;     // scheme index chosen with -b, -1: not given
    float headerSecs = 1.0f;     // header tone length in seconds
    float clearSecs = 0.1f;      // clearing tone length in seconds
    float headerBytes = 0.0f;    // header tone length in stream bytes, set by the run
    std::string outName;         // output file name (-o), or the group's default
    std::string outPrefix;       // prefix of every output name when several groups are queued
    QNode* groups = nullptr;     // the queue of load groups
    int32_t multiLoadByte = 0;   // multiload byte; its low 8 bits are sent
    int32_t volume = 10;         // volume 1 to 10, read only when volumeSet is 1
    uint8_t startHi = 0;         // start address high byte, read only when startSet is 1
    uint8_t startLo = 0;         // start address low byte
    bool assumeYes = false;      // --yes: answer the many-files question in advance
    bool toStdout = false;       // -o-: the single group's output goes to standard output
};

// The longest texts the record holds: a load-group argument and an output name.
constexpr size_t maxGroupText = 255;
constexpr size_t maxOutName = 1023;
