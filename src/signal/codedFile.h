// Audio written in a compressed form its name asks for (FLAC, Ogg Vorbis, MP3), from the
// same frames a WAV file holds. This is the one writer of compressed audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class Codec { wav, flac, ogg, mp3 };

// The form an output name asks for by its ending (.flac, .ogg, .mp3, in any letter case);
// WAV for every other name.
Codec codecOfName(const std::string& name);
const char* codecName(Codec codec);
// Whether the form holds samples at that rate: MP3 goes no higher than 48000 Hz.
bool codecTakesRate(Codec codec, int32_t sampleRate);

struct CodedStream;
struct CodedStreamEnd {
    void operator()(CodedStream* stream) const;
};
using CodedWriter = std::unique_ptr<CodedStream, CodedStreamEnd>;

// An encoder writing to `descriptor`, which stays open; empty, with the reason in `why`,
// when it cannot be made. `canSeek`: a regular file, written from its start, whose header
// the encoder may complete at the end; otherwise (a FIFO, a device) every byte is written
// once, in order. FLAC is lossless, Ogg Vorbis is written at quality 10 and
// MP3 at its highest constant bit rate (320 kbps; 160 kbps at 22050 Hz, as high as MP3 goes).
CodedWriter openCoded(int descriptor, bool canSeek, Codec codec, int32_t sampleRate, int channels, int bitsPerSample,
                      std::string& why);
// Encodes whole frames given as a WAV file holds them: u8, or s16 low byte first. False,
// with errno set, once a write has failed.
bool writeCoded(CodedStream& stream, const uint8_t* frames, size_t bytes);
// Writes what the encoder still holds and frees it; false when that fails: with errno set
// when a write failed (`why` empty), else with the encoder's reason in `why`.
bool finishCoded(CodedWriter& writer, std::string& why);
