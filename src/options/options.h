// The options record: every setting the command line makes, fixed once it is parsed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/imageChoices.h"
#include "stream/stereo.h"
#include "stream/waveTables.h"

// The choices for the images (device, scheme, header values) are its base.
struct Options : ImageChoices {
    int32_t detail = 1;          // console detail level 0 to 9
    int32_t speed = 1;           // load speed 0 to 4, selects the bit waveforms
    bool use44k = true;          // the 44100 Hz waveforms; -k: the 22050 Hz ones
    bool sendBlankPages = false; // -p: blank pages are sent like all others
    std::optional<int32_t> zeroLen;  // -0: a square zero bit of this many samples, not the table's
    std::optional<int32_t> oneLen;   // -1: a square one bit of this many samples
    bool rawOutput = false;      // -r: write the stream bytes instead of WAV audio
    float headerSecs = 1.0f;     // header tone length in seconds
    float clearSecs = 0.1f;      // clearing tone length in seconds
    std::string outName;         // output file name (-o)
    std::string outPrefix;       // prefix of every output name when several groups are queued
    std::optional<int32_t> volume;  // -v: 1 to 10, every sample moved toward the mid level
    bool assumeYes = false;      // --yes: answer the many-files question in advance
    bool keepGoing = false;      // --keep-going: a failed group is abandoned and the run goes on
    std::string playlistName;    // --playlist: the M3U playlist of the files written ("" none)
    std::string reportName;      // --report: the JSON report of the run ("" none, "-" standard output)
    bool toStdout = false;       // -o- or -o naming the file standard output is: the data goes there
    std::vector<std::string> groups;  // the load groups, each distinct text once, in order
    Stereo stereo = Stereo::off;  // --stereo: two channels, the signal on the left
    bool invert = false;          // --invert: every sample s becomes 256 - s
    int32_t outputRate = 0;       // --rate: the output's sample rate; the waveforms' own when not given
    int32_t sampleBits = 8;       // --format: 8 (u8, unsigned) or 16 (s16, signed) bits per sample
    bool showTimes = false;       // --times: a play-time line for each finished output
    bool play = false;            // --play: the groups played on the sound card, no file written
    bool listen = false;          // --listen: a recording from the sound card verified as it comes
    std::string device;           // --device: the sound card's device ("" the default)
    bool chainTest = false;       // --chain-test: the test of every setting written, no group converted
    std::vector<std::string> written;  // the options as written, each by its name ("-o", "--report"), in order
    bool listDevices = false;     // --list-devices: the devices listed, nothing converted
};

// The longest texts the record holds: a load-group argument and an output name.
constexpr size_t maxGroupText = 255;
constexpr size_t maxOutName = 1023;
