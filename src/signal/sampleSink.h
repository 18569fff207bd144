// Where the samples of an output go, and the counted writer through which every byte
// behind the WAV header passes: one of a file (RIFF/WAVE, raw, or the compressed form
// its name asks for, of which it is the one owner), the whole output held in memory for
// the page, the sound card an output is played on, or the measuring pass that only
// counts. The run owns one sink and opens one output in it at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "signal/codedFile.h"
#include "platform/platform.h"
#include "sound/soundCard.h"

struct OutputFormat {
    bool raw = false;          // the stream bytes themselves: no header, no length fields
    int32_t sampleRate = 44100;
    int32_t channels = 1;
    int32_t bitsPerSample = 8;
};

// The largest data size whose RIFF size (data + 36) still fits the 32-bit field.
constexpr uint64_t maxWavData = 0xFFFFFFFFull - 36;

enum class Destination {
    none,       // no output open
    measure,    // bytes counted, never written
    file,       // a regular file, written through a temporary and moved into place
    inPlace,    // standard output, a device or a FIFO, written where it is
    memory,     // held whole, header included, in `memory`
    soundCard,  // played as it is written
};

struct SampleSink {
    Destination destination = Destination::none;
    int descriptor = -1;
    std::string shownName;   // the name the user knows, used in every message
    std::string finalPath;   // where a finished regular file ends up
    std::string partPath;    // its temporary name; empty while the file is unnamed
    OutputFormat format;
    Codec codec = Codec::wav;  // the form the name asks for; raw output is never compressed
    CodedWriter coded;         // the encoder of a compressed output
    SoundStreamPointer sound;  // the card an output played is heard on
    // An interrupt (Ctrl-C) stopped the output played: the sound ended at once, and what
    // is written to it from then on is dropped. The run reads it to stop.
    bool interrupted = false;
    uint64_t announced = 0;  // the data size an output written in place carries
    uint64_t dataBytes = 0;  // bytes behind the header so far
    // Samples are gathered here and written in large blocks.
    std::unique_ptr<uint8_t[]> buffer = std::make_unique<uint8_t[]>(bufferSize);
    size_t buffered = 0;     // bytes waiting in the buffer
    // When set, every output is held here whole, header included, in place of a file.
    std::vector<uint8_t>* memory = nullptr;

    static constexpr size_t bufferSize = 1 << 18;
};

// Where an output goes and what it is called in messages.
struct PlacedOutput {
    std::string shownName;  // the name the user knows
    OutputPlace place;      // where placeOutput put it: standard output, a device or FIFO, a regular file
    Codec codec;            // the form it is written in: WAV, or the compressed form its name asks for
};
// Starts an output where it was placed and writes its header. A regular file is written
// under a temporary name in the same folder and renamed into place by finishOutput; an
// output written in place is opened directly and its header carries `announcedDataBytes`;
// an output file that holds `memory` starts it afresh, as WAV. Raw output is never
// compressed: its name was refused before. Ends the run when it cannot be created.
void openOutput(SampleSink& sink, const PlacedOutput& output, OutputFormat format, uint64_t announcedDataBytes);
// Starts an output played on the sound card's device of that name ("" the default): the
// same samples as the file, without its header, heard as they are written. An interrupt
// (Ctrl-C) then stops the sound at once and sets `interrupted`. False, with the card's
// reason in `why`, when there is no such device.
bool openPlayed(SampleSink& sink, const std::string& device, OutputFormat format, uint64_t announcedDataBytes,
                std::string& why);
// Starts an output whose bytes are only counted, never written: the measuring pass that
// works out the length fields of an output written in place.
void openMeasure(SampleSink& sink, OutputFormat format);
inline bool outputOpen(const SampleSink& sink) { return sink.destination != Destination::none; }

// Room for at most `most` bytes (up to 256 KiB), to be filled and then counted by commitSamples.
uint8_t* reserveSamples(SampleSink& sink, size_t most);
void commitSamples(SampleSink& sink, size_t count);
// Appends bytes behind the header and counts them.
void putSamples(SampleSink& sink, const uint8_t* data, size_t count);

// Ends the output: patches the length fields, closes the file and moves it into place.
// Does nothing when no output is open.
void finishOutput(SampleSink& sink);
// Drops an unfinished output after an error: its temporary file is removed, so the file
// of that name, if there was one, stays as it was.
void abandonOutput(SampleSink& sink);
