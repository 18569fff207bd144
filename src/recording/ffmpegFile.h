// Recordings in the containers phones and browsers write (M4A and 3GP with AAC or AMR,
// Opus and WebM) through FFmpeg's libraries, when the program is built with them. The only
// part of the program that knows those libraries; the samples come out as libsndfile's do,
// at the recording's own rate, through the same source.
#pragma once

#include <memory>
#include <string>

#include "decode/sampleSource.h"

// Whether this build has the libraries: without them no file opens here.
bool readsMediaFiles();

struct MediaFile;
struct MediaFileCloser {
    void operator()(MediaFile* file) const;
};
using MediaFilePointer = std::unique_ptr<MediaFile, MediaFileCloser>;

// The file's first audio stream, ready to decode; null when it cannot be, and `reason`
// then says why ("Invalid data found when processing input", "it holds no audio").
MediaFilePointer openMediaFile(const std::string& path, std::string& reason);
// The stream as a source of samples; it reads from `file`, which must outlive it. A
// damaged packet is left out, as a player leaves it out; the samples end where the file's do.
SampleSource sourceOf(MediaFile& file);
