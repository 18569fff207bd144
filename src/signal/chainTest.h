// The chain test: one short load for each setting worth trying, slowest first, whose
// pages carry their setting in their bytes, so that a recording of the test played
// through a user's player and cable tells which settings reach the device. The writer and
// the verifier both take the settings and the page layout from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "stream/streamFormat.h"

struct ChainSetting {
    int speed;      // -f
    bool halfRate;  // -k: the waveforms drawn for 22050 Hz
};

// Slowest first, by the length of a 0 and a 1 bit together: -f0 36 samples at 44100 Hz,
// -k -f1 20, -k -f2 16 (-k -f3 and -k -f4 draw the same bits), -f1 16, -f2 13, -f3 12,
// -f4 11. Of two alike, the one drawn for 44100 Hz counts as the faster.
constexpr ChainSetting chainSettings[] = {
    {0, false},  // -f0
    {1, true},   // -k -f1
    {2, true},   // -k -f2
    {1, false},  // -f1
    {2, false},  // -f2
    {3, false},  // -f3
    {4, false},  // -f4
};
constexpr int chainSettingCount = static_cast<int>(std::size(chainSettings));
constexpr int chainPages = 4;  // pages in each load

// What every page of the test says of itself and of the file it was written into.
struct ChainTag {
    int setting = 0;       // index into chainSettings
    int page = 0;          // within its load
    int32_t rate = 44100;  // the file's sample rate
    bool inverted = false; // written with --invert
    std::string form;      // the other options the file was written with: "--stereo --format s16"
};

// The options that convert an image as the setting's load was written into a file of
// that rate: "-f3", "-k -f2 --rate 44100", "-f4 --rate 48000 --stereo".
std::string chainOptions(int setting, int32_t rate, const std::string& form);

// A page of the test: the tag, then a fixed pattern of every kind of bit run.
//
//  offset  0..15  "romsong chain 1", NUL: the marker and the layout's version
//          16     setting     17  page     18..21  rate, low byte first
//          22     flags (bit 0: inverted)  23  form's length n (at most 64)
//          24..   the form, n bytes; then the pattern to the page's end
std::array<uint8_t, pageSize> chainPage(const ChainTag& tag);
// The tag of a page of the test, or nothing for any other page.
std::optional<ChainTag> chainTagOf(const uint8_t* page);

// The header record's values of each load: a start address and control byte of the test's
// own, its page count, and the setting in the multiload byte, so that a load whose pages
// all failed still says which setting it was.
constexpr uint16_t chainStartAddress = 0xF0C7;
constexpr uint8_t chainControl = 0x00;
// The setting a header record of the test names, or nothing for any other header.
std::optional<int> chainSettingOfHeader(const std::array<uint8_t, headerRecordSize>& header);
