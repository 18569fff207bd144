#include "signal/codedFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <type_traits>

#include "console/fileName.h"
#include "platform/platform.h"

namespace {

struct CodecName {
    const char* ending;
    Codec codec;
    const char* name;
};
// WAV has no row, so both lookups below fall back to it when nothing matches.
constexpr std::array<CodecName, 3> codecNames{{
    {".flac", Codec::flac, "FLAC"},
    {".ogg", Codec::ogg, "Ogg Vorbis"},
    {".mp3", Codec::mp3, "MP3"},
}};

}  // namespace

Codec codecOfName(const std::string& name) {
    for (const CodecName& entry : codecNames) {
        if (endsWithExtension(name, entry.ending)) return entry.codec;
    }
    return Codec::wav;
}

const char* codecName(Codec codec) {
    for (const CodecName& entry : codecNames) {
        if (entry.codec == codec) return entry.name;
    }
    return "WAV";
}

bool codecTakesRate(Codec codec, int32_t sampleRate) { return codec != Codec::mp3 || sampleRate <= 48000; }

// The web page has no libsndfile: it writes WAV only.
#if __has_include(<sndfile.h>)
#include "sound/soundLibrary.h"

// The library writes through the stream's own calls below, so that every write that fails
// is seen: its MP3 writer does not look at what a write returns.
struct CodedStream {
    SNDFILE* file = nullptr;
    int bitsPerSample = 8;
    bool lossy = false;  // takes float samples: this libsndfile's MP3 writer counts shorts as frames
    int descriptor = -1;
    bool canSeek = false;  // a regular file; a FIFO or device is written straight on
    sf_count_t at = 0;     // where the next write goes
    sf_count_t end = 0;    // the length written
    bool misplaced = false;  // the last seek could not be made: what follows is dropped
    int error = 0;         // errno of the first write that failed
};

namespace {

// WAV gives 0, which is no valid libsndfile format, so opening with it fails. The bit count
// matters to FLAC alone.
int formatOf(Codec codec, int bitsPerSample) {
    switch (codec) {
        case Codec::flac: return SF_FORMAT_FLAC | (bitsPerSample == 8 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
        case Codec::ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case Codec::mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        case Codec::wav: break;
    }
    return 0;
}

// Ogg Vorbis at its best quality, 10: quality 8 already breaks 22050 Hz files from speed 2 up.
constexpr double oggCompression = 0.0;
// Compression 0 is MP3's highest bit rate.
constexpr double mp3Compression = 0.0;

CodedStream& streamOf(void* user) { return *static_cast<CodedStream*>(user); }

sf_count_t streamLength(void* user) { return streamOf(user).end; }

// Where a stream cannot seek, a seek to where it stands is all it takes. The FLAC writer's
// seek back to complete its header fails, and what it writes there would land at the end
// (the library does not look at what the seek returned): it is dropped, and the header
// keeps the values it was written with, which a decoder reads as "not known".
sf_count_t streamSeek(sf_count_t offset, int whence, void* user) {
    CodedStream& stream = streamOf(user);
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? stream.at + offset : stream.end + offset;
    stream.misplaced = to < 0 || (!stream.canSeek && to != stream.at);
    if (stream.misplaced) return -1;
    stream.at = to;
    return to;
}

sf_count_t streamRead(void*, sf_count_t, void*) { return 0; }

// A write that fails is noted, and the library is told it went well: it goes on its usual
// way to the end and frees all it holds, and the run reports the failure.
sf_count_t streamWrite(const void* data, sf_count_t count, void* user) {
    CodedStream& stream = streamOf(user);
    const auto* bytes = static_cast<const uint8_t*>(data);
    auto size = static_cast<size_t>(count);
    if (stream.misplaced) return count;
    if (stream.error == 0) {
        bool written = stream.canSeek ? writeAt(stream.descriptor, static_cast<uint64_t>(stream.at), bytes, size)
                                      : writeAll(stream.descriptor, bytes, size);
        if (!written) stream.error = errno ? errno : EIO;
    }
    stream.at += count;
    stream.end = std::max(stream.end, stream.at);
    return count;
}

sf_count_t streamTell(void* user) { return streamOf(user).at; }

SF_VIRTUAL_IO streamCalls{streamLength, streamSeek, streamRead, streamWrite, streamTell};

bool setQuality(SNDFILE* file, Codec codec) {
    if (codec == Codec::ogg) {
        double level = oggCompression;
        return sndfile.sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) == SF_TRUE;
    }
    if (codec == Codec::mp3) {
        // The bit rate mode's answer is no guide (it says 0 when it took the mode).
        int mode = SF_BITRATE_MODE_CONSTANT;
        double level = mp3Compression;
        sndfile.sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        return sndfile.sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) == SF_TRUE;
    }
    return true;
}

}  // namespace

void CodedStreamEnd::operator()(CodedStream* stream) const {
    if (stream->file) sndfile.sf_close(stream->file);
    delete stream;
}

CodedWriter openCoded(int descriptor, bool canSeek, Codec codec, int32_t sampleRate, int channels, int bitsPerSample,
                      std::string& why) {
    if (!loadSoundLibrary(why)) return nullptr;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = formatOf(codec, bitsPerSample);
    CodedWriter writer(new CodedStream{nullptr, bitsPerSample, codec != Codec::flac, descriptor, canSeek});
    writer->file = sndfile.sf_open_virtual(&streamCalls, SFM_WRITE, &info, writer.get());
    if (!writer->file) {
        why = sndfile.sf_strerror(nullptr);
        return nullptr;
    }
    if (!setQuality(writer->file, codec)) {
        why = sndfile.sf_strerror(writer->file);
        return nullptr;
    }
    return writer;
}

namespace {

// 8-bit samples s become (s - 128) * 256, which the 8-bit FLAC form keeps exactly.
short sampleAt(const uint8_t* at, size_t width) {
    // Bytes 0x34 0x12 become 0x1234 on a host of either byte order; an 8-bit 0 becomes -32768 and
    // 255 becomes 32512.
    return width == 1 ? static_cast<short>((at[0] - 128) * 256)
                      : static_cast<short>(static_cast<uint16_t>(at[0] | at[1] << 8));
}

template <typename Sample>
bool writeSamples(SNDFILE* file, const Sample* samples, size_t count);
template <>
bool writeSamples(SNDFILE* file, const short* samples, size_t count) {
    return sndfile.sf_write_short(file, samples, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
}
template <>
bool writeSamples(SNDFILE* file, const float* samples, size_t count) {
    return sndfile.sf_write_float(file, samples, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
}

template <typename Sample>
bool writeAs(CodedStream& stream, const uint8_t* frames, size_t bytes) {
    std::array<Sample, 4096> samples;
    size_t width = static_cast<size_t>(stream.bitsPerSample / 8);
    // The byte count must be a multiple of width: a leftover smaller than one sample would give
    // count 0 and the loop would never advance. 10000 bytes of 16-bit samples go as 4096 samples
    // and then 904.
    for (size_t done = 0; done < bytes;) {
        size_t count = std::min(samples.size(), (bytes - done) / width);
        for (size_t i = 0; i < count; ++i, done += width) {
            short sample = sampleAt(frames + done, width);
            // libsndfile expects floats within -1 to 1: -32768 becomes -1.0 and 16384 becomes 0.5.
            samples[i] = std::is_same_v<Sample, float> ? static_cast<Sample>(sample / 32768.0f) : static_cast<Sample>(sample);
        }
        if (!writeSamples(stream.file, samples.data(), count)) return false;
    }
    return true;
}

}  // namespace

bool writeCoded(CodedStream& stream, const uint8_t* frames, size_t bytes) {
    bool encoded = stream.lossy ? writeAs<float>(stream, frames, bytes) : writeAs<short>(stream, frames, bytes);
    errno = stream.error;
    return encoded && stream.error == 0;
}

bool finishCoded(CodedWriter& writer, std::string& why) {
    SNDFILE* file = writer->file;
    writer->file = nullptr;
    int result = sndfile.sf_close(file);
    int error = writer->error;
    writer.reset();
    errno = error;
    if (result != 0 && error == 0) why = sndfile.sf_error_number(result);
    return result == 0 && error == 0;
}

#else

// Defined, though empty, because the deleter needs a complete type to delete.
struct CodedStream {};

void CodedStreamEnd::operator()(CodedStream* stream) const { delete stream; }

CodedWriter openCoded(int, bool, Codec codec, int32_t, int, int, std::string& why) {
    why = std::string("this build writes WAV only, not ") + codecName(codec);
    return nullptr;
}

bool writeCoded(CodedStream&, const uint8_t*, size_t) { return false; }

bool finishCoded(CodedWriter&, std::string&) { return false; }

#endif
