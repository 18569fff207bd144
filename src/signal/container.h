// The output container and the one owner of the output file: RIFF/WAVE or raw, one file
// per load group, and the counted writer through which every byte behind the WAV header
// passes. At most one output is open at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OutputFormat {
    bool raw = false;          // the stream bytes themselves: no header, no length fields
    int32_t sampleRate = 44100;
};

// The largest data size whose RIFF size (data + 36) still fits the 32-bit field.
constexpr uint64_t maxWavData = 0xFFFFFFFFull - 36;

// Whether the output is written straight to where it leads: standard output, a device
// name (/dev/stdout, /dev/null) or a special file such as a FIFO. Such an output may not
// seek, so its WAV length fields are worked out before the first sample is written.
bool writesInPlace(const std::string& name, bool toStdout);
// Starts a group's output and writes its header. A regular file is written under a
// temporary name in the same folder and renamed into place by finishOutput; an output
// written in place is opened directly and its header carries `announcedDataBytes`. Ends
// the run when it cannot be created.
void openOutput(const std::string& name, bool toStdout, OutputFormat format, uint64_t announcedDataBytes);
// Starts an output whose bytes are only counted, never written: the measuring pass that
// works out the length fields of an output written in place.
void openMeasure(OutputFormat format);
bool outputOpen();
// The bytes written behind the header so far.
uint64_t outputDataBytes();

// Room for at most `most` bytes (up to 256 KiB), to be filled and then counted by commitSamples.
uint8_t* reserveSamples(size_t most);
void commitSamples(size_t count);
// Appends bytes behind the header and counts them.
void putSamples(const uint8_t* data, size_t count);

// Ends the output: patches the length fields, closes the file and moves it into place.
// Does nothing when no output is open.
void finishOutput();
// Drops an unfinished output after an error: its temporary file is removed, so the file
// of that name, if there was one, stays as it was.
void abandonOutput();
