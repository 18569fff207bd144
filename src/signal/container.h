// The output container: one file per load group, RIFF/WAVE or raw, and the counted writer
// through which every byte behind the WAV header passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "options/parms.h"

// Bytes written behind the WAV header in the current group (the output count).
extern uint64_t flength;
// The RIFF size, flength + 36, formed when the file is finished.
extern uint32_t wavFlength;

// The largest data size whose RIFF size (data + 36) still fits the 32-bit field.
constexpr uint64_t maxWavData = 0xFFFFFFFFull - 36;

// Whether the output is written straight to where it leads: standard output, a device
// name (/dev/stdout, /dev/null) or a special file such as a FIFO. Such an output may not
// seek, so its WAV length fields are worked out before the first sample is written.
bool writesInPlace(const std::string& wavName, bool toStdout);
// Starts a group's output. A regular file is written under a temporary name in the same
// folder and renamed into place by finishOutput; an output written in place is opened
// directly. Ends the run when it cannot be created.
void openOutput(const std::string& wavName, bool toStdout);
// Starts a group whose bytes are only counted, never written: the measuring pass that
// works out the length fields of an output written in place.
void openMeasure();
bool outputOpen();
// The data size that putHeader writes into the length fields of an output written in place.
void announceLength(uint64_t dataBytes);

// Writes the 44-byte WAV header for the rate (nothing in raw output); not counted.
void putHeader(const Parms& parms);
// Appends bytes behind the header and counts them.
void putSamples(const uint8_t* data, size_t count);
// Room for at most `most` bytes (up to 64 KiB), to be filled and then counted by commitSamples.
uint8_t* reserveSamples(size_t most);
void commitSamples(size_t count);
// Ends the group: patches the length fields, closes the file and moves it into place.
// Does nothing when no output was opened for the group.
void finishOutput(const Parms& parms);
// Drops an unfinished output after an error: its temporary file is removed, so the file
// of that name, if there was one, stays as it was.
void abandonOutput();
