#include "signal/sampleSink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/platform.h"
#include "signal/wavHeader.h"

namespace {

// Ends the run with a message about the output, and the system's reason when it gave
// one; the clean-up that runs first drops the output, so the name is copied out of it.
[[noreturn]] void failOutput(const SampleSink& sink, const char* format, int error = 0) {
    std::string name = sink.shownName;
    if (error) failWithReason(name.c_str(), error, Stream::out, format, name.c_str());
    fail(Stream::out, format, name.c_str());
}

[[noreturn]] void writeFailed(const SampleSink& sink) {
    failOutput(sink, "ERROR: unable to write wavFile %s\n", errno);
}

// Samples go to the card in blocks this small, so that what the run shows while it plays
// (the page, the time left) is what is being heard, and an interrupt is seen at once.
constexpr size_t playedBlock = 4096;

void playThrough(SampleSink& sink, const uint8_t* data, size_t count) {
    for (size_t done = 0; done < count && !sink.interrupted;) {
        size_t part = std::min(count - done, playedBlock);
        std::string why;
        if (!playSamples(*sink.sound, data + done, part, why)) {
            fail(Stream::out, "ERROR: unable to play on %s: %s\n", sink.shownName.c_str(), why.c_str());
        }
        done += part;
        if (interruptAsked()) {
            sink.sound.reset();  // what the card still holds is dropped
            sink.interrupted = true;
        }
    }
}

// A measuring pass drops what it has counted.
void writeThrough(SampleSink& sink, const uint8_t* data, size_t count) {
    if (sink.destination == Destination::measure) return;
    if (sink.destination == Destination::memory) {
        sink.memory->insert(sink.memory->end(), data, data + count);
    } else if (sink.destination == Destination::soundCard) {
        playThrough(sink, data, count);
    } else if (sink.coded) {
        if (!writeCoded(*sink.coded, data, count)) writeFailed(sink);
    } else if (!writeAll(sink.descriptor, data, count)) {
        writeFailed(sink);
    }
}

void flushBuffer(SampleSink& sink) {
    writeThrough(sink, sink.buffer.get(), sink.buffered);
    sink.buffered = 0;
}

void start(SampleSink& sink, Destination destination, OutputFormat format) {
    sink.destination = destination;
    sink.descriptor = -1;
    sink.shownName.clear();
    sink.finalPath.clear();
    sink.partPath.clear();
    sink.format = format;
    sink.codec = Codec::wav;
    sink.coded.reset();
    sink.sound.reset();
    sink.interrupted = false;
    sink.announced = 0;
    sink.dataBytes = 0;
    sink.buffered = 0;
    onFailure([&sink] { abandonOutput(sink); });
}

// Where the bytes of a file output go: standard output, the special file itself, or a
// temporary beside the file the name (through its links) leads to. -1 with errno set.
int openDescriptor(SampleSink& sink, const OutputPlace& place) {
    switch (place.placement) {
    case Placement::standardOutput: return standardOutputDescriptor();
    case Placement::inPlace: return openInPlace(place.path);
    case Placement::folder: errno = EISDIR; return -1;
    case Placement::throughTemporary: break;
    }
    sink.finalPath = place.path;
    int descriptor = openTemporaryFile(sink.finalPath, sink.partPath);
    if (descriptor >= 0) takeModeAndOwner(descriptor, sink.finalPath);
    return descriptor;
}

// A compressed output's encoder, behind the file's own descriptor.
void openCodec(SampleSink& sink, Codec codec) {
    sink.codec = codec;
    std::string why;
    const OutputFormat& format = sink.format;
    bool canSeek = sink.destination == Destination::file;
    sink.coded = openCoded(sink.descriptor, canSeek, codec, format.sampleRate, format.channels, format.bitsPerSample, why);
    if (!sink.coded) {
        fail(Stream::out, "ERROR: unable to write %s as %s: %s\n", sink.shownName.c_str(), codecName(codec), why.c_str());
    }
}

void putHeader(SampleSink& sink) {
    if (sink.format.raw || sink.codec != Codec::wav || sink.destination == Destination::measure) return;
    // An output written in place may not seek back: its lengths were measured beforehand.
    // A regular file gets them patched when it is finished.
    uint64_t dataBytes = sink.destination == Destination::inPlace ? sink.announced : 0;
    std::array<uint8_t, wavHeaderSize> header =
        wavHeader(sink.format.sampleRate, sink.format.channels, sink.format.bitsPerSample, dataBytes);
    std::memcpy(&sink.buffer[sink.buffered], header.data(), header.size());
    sink.buffered += header.size();
}

void patchLengths(SampleSink& sink) {
    if (sink.format.raw || sink.codec != Codec::wav) return;
    for (const LengthField& field : lengthFields(sink.dataBytes)) {
        if (sink.destination == Destination::memory) {
            std::copy(field.bytes.begin(), field.bytes.end(), sink.memory->begin() + static_cast<long>(field.offset));
        } else if (!writeAt(sink.descriptor, field.offset, field.bytes.data(), field.bytes.size())) {
            writeFailed(sink);
        }
    }
}

void closeOutput(SampleSink& sink) {
    int descriptor = sink.descriptor;
    sink.descriptor = -1;
    // Standard output stays open: the process owns it, not the run.
    if (descriptor != 1 && !closeDescriptor(descriptor)) writeFailed(sink);
}

void finishCodec(SampleSink& sink) {
    std::string why;
    if (sink.coded && !finishCoded(sink.coded, why)) {
        if (why.empty()) writeFailed(sink);
        fail(Stream::out, "ERROR: unable to write %s: %s\n", sink.shownName.c_str(), why.c_str());
    }
}

// A finished regular file: moved over the final name in one step.
void moveIntoPlace(SampleSink& sink) {
    int descriptor = sink.descriptor;
    sink.descriptor = -1;
    if (!replaceWithTemporary(descriptor, sink.partPath, sink.finalPath)) writeFailed(sink);
}

}  // namespace

void openOutput(SampleSink& sink, const PlacedOutput& output, OutputFormat format, uint64_t announcedDataBytes) {
    const OutputPlace& place = output.place;
    Destination destination = sink.memory ? Destination::memory : writesInPlace(place) ? Destination::inPlace : Destination::file;
    start(sink, destination, format);
    const std::string& name = output.shownName;
    sink.shownName = name;
    sink.announced = announcedDataBytes;
    if (destination == Destination::memory) {
        sink.memory->clear();
    } else {
        guardAgainstEndingSignals();
        sink.descriptor = openDescriptor(sink, place);
        if (sink.descriptor < 0) {
            int error = errno;
            sink.destination = Destination::none;
            failWithReason(name.c_str(), error, Stream::out, "ERROR: unable to create wavFile %s\n", name.c_str());
        }
        if (output.codec != Codec::wav) openCodec(sink, output.codec);
    }
    putHeader(sink);
}

bool openPlayed(SampleSink& sink, const std::string& device, OutputFormat format, uint64_t announcedDataBytes,
                std::string& why) {
    start(sink, Destination::soundCard, format);
    sink.announced = announcedDataBytes;
    catchInterrupt();
    sink.sound = openSoundStream(Direction::play, device, format.sampleRate, format.channels, format.bitsPerSample, why);
    if (!sink.sound) {
        sink.destination = Destination::none;
        return false;
    }
    sink.shownName = soundDeviceName(*sink.sound);
    return true;
}

void openMeasure(SampleSink& sink, OutputFormat format) { start(sink, Destination::measure, format); }

uint8_t* reserveSamples(SampleSink& sink, size_t most) {
    // Room beyond the buffer would be written past its end: a caller that asks for it is wrong.
    if (most > SampleSink::bufferSize) {
        sayError("romsong: internal error: %zu bytes asked of a %zu-byte output buffer\n", most, SampleSink::bufferSize);
        std::abort();
    }
    bool playing = sink.destination == Destination::soundCard && sink.buffered >= playedBlock;
    if (SampleSink::bufferSize - sink.buffered < most || playing) flushBuffer(sink);
    return &sink.buffer[sink.buffered];
}

void commitSamples(SampleSink& sink, size_t count) {
    sink.buffered += count;
    sink.dataBytes += count;
    if (sink.dataBytes > maxWavData && !sink.format.raw && sink.codec == Codec::wav && sink.destination != Destination::measure) {
        failOutput(sink, "ERROR: %s would pass the 4 GB size limit of its length fields\n");
    }
}

void putSamples(SampleSink& sink, const uint8_t* data, size_t count) {
    while (count > 0) {
        size_t part = std::min(count, SampleSink::bufferSize);
        std::memcpy(reserveSamples(sink, part), data, part);
        commitSamples(sink, part);
        data += part;
        count -= part;
    }
}

void finishOutput(SampleSink& sink) {
    Destination destination = sink.destination;
    if (destination == Destination::none) return;
    if (destination != Destination::measure) flushBuffer(sink);
    finishCodec(sink);
    std::string why;
    if (sink.sound && !drainSound(sink.sound, why)) {
        fail(Stream::out, "ERROR: unable to play on %s: %s\n", sink.shownName.c_str(), why.c_str());
    }
    if (destination == Destination::inPlace) {
        // The measuring pass read the same images; only an image changed since gives another count.
        if (!sink.format.raw && sink.dataBytes != sink.announced) {
            failOutput(sink, "ERROR: an image changed while %s was written\n");
        }
        closeOutput(sink);
    } else if (destination == Destination::file || destination == Destination::memory) {
        patchLengths(sink);
        if (destination == Destination::file) moveIntoPlace(sink);
    }
    sink.destination = Destination::none;
    onFailure(nullptr);
}

void abandonOutput(SampleSink& sink) {
    sink.coded.reset();
    sink.sound.reset();
    if (sink.descriptor > 1) closeDescriptor(sink.descriptor);
    sink.descriptor = -1;
    if (!sink.partPath.empty()) removeFile(sink.partPath);
    sink.partPath.clear();
    removeOnSignal("");
    sink.destination = Destination::none;
}
