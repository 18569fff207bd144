// Sound files through libsndfile: WAV in its PCM and float forms, FLAC, Ogg Vorbis, AIFF,
// MP3 where the library reads it. The only part of the program that knows the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "decode/sampleSource.h"

struct SoundFile;
struct SoundFileCloser {
    void operator()(SoundFile* file) const;
};
using SoundFilePointer = std::unique_ptr<SoundFile, SoundFileCloser>;

// Null when the library cannot open it; `reason` then says why.
SoundFilePointer openSoundFile(const std::string& path, std::string& reason);
// The same for a file already in memory; the bytes must outlive the SoundFile.
SoundFilePointer openSoundMemory(const uint8_t* bytes, size_t size, std::string& reason);
// The file as a source of samples; it reads from `file`, which must outlive it.
SampleSource sourceOf(SoundFile& file);
