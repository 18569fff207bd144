// The load stream byte by byte: tones, sync byte, header record and page records.
#pragma once

#include <array>
#include <cstdint>

#include "image/imageInfo.h"
#include "signal/encoder.h"
#include "stream/streamFormat.h"

// The tone lengths in stream bytes, fixed for the run by the bit waveforms.
struct ToneLengths {
    int bytesPerSecond = 0;  // stream bytes per second of tone
    long headerTone = 0;     // 0x55 bytes before each sync byte
    long gapTone = 0;        // between two loads of a group
    long trailerTone = 0;    // after the last load
};

ToneLengths toneLengthsFor(const SignalChoices& choices, const Waveforms& waves);

// The header tone, then the sync byte.
void putHeaderTone(Encoder& encoder, const ToneLengths& tones);
// The 8-byte header record, whose bytes sum to 0x55; the pacing counts the pages with data.
std::array<uint8_t, headerRecordSize> headerRecordOf(const ImageInfo& info);
void putHeaderRecord(Encoder& encoder, const ImageInfo& info);
// The checksum that makes a page record's 258 bytes sum to 0x55.
uint8_t pageChecksum(uint8_t pageAndBank, const uint8_t* page);
// A page record: page&bank byte, checksum, then the page's 256 bytes.
void putPageRecord(Encoder& encoder, uint8_t pageAndBank, const uint8_t* page);
void putTone(Encoder& encoder, long bytes);
