// The load stream byte by byte: tones, sync byte, header record and page records.
#pragma once

#include <cstdint>

#include "image/imageInfo.h"
#include "options/parms.h"
#include "signal/streamFormat.h"

// Stream bytes per second of tone, fixed for the run by the bit waveform lengths.
extern int bytesPerSecond;


// Sets bytesPerSecond and parms.headerBytes from the prepared waveforms.
void computeToneLengths(Parms& parms);
// The pacing bytes for an image with the given number of non-blank pages.
Pacing computePacing(int nonBlankPages);
// The header tone, then the sync byte.
void putHeaderTone(const Parms& parms);
// The 8-byte header record, whose bytes sum to 0x55.
void putHeaderRecord(const ImageInfo& info, Pacing pacing, const Parms& parms);
// Where the device puts page pageIndex of an image that has no load header page.
uint8_t pageAndBankByte(int pageIndex, int bankOffset);
// The checksum that makes a page record's 258 bytes sum to 0x55.
uint8_t pageChecksum(uint8_t pageAndBank, const uint8_t* page);
// A page record: page&bank byte, checksum, then the page's 256 bytes.
void putPageRecord(uint8_t pageAndBank, const uint8_t* page, const Parms& parms);
// The tone between two loads of a group.
void putGapTone(const Parms& parms);
// The tone after the last load of a group.
void putTrailerTone(const Parms& parms);
