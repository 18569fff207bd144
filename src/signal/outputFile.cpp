#include "signal/outputFile.h"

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
[[noreturn]] void failOutput(const OutputFile& file, const char* format, int error = 0) {
    std::string name = file.shownName;
    if (error) failWithReason(name.c_str(), error, Stream::out, format, name.c_str());
    fail(Stream::out, format, name.c_str());
}

[[noreturn]] void writeFailed(const OutputFile& file) {
    failOutput(file, "ERROR: unable to write wavFile %s\n", errno);
}

// Samples go to the card in blocks this small, so that what the run shows while it plays
// (the page, the time left) is what is being heard, and an interrupt is seen at once.
constexpr size_t playedBlock = 4096;

void playThrough(OutputFile& file, const uint8_t* data, size_t count) {
    for (size_t done = 0; done < count && !file.interrupted;) {
        size_t part = std::min(count - done, playedBlock);
        std::string why;
        if (!playSamples(*file.sound, data + done, part, why)) {
            fail(Stream::out, "ERROR: unable to play on %s: %s\n", file.shownName.c_str(), why.c_str());
        }
        done += part;
        if (interruptAsked()) {
            file.sound.reset();  // what the card still holds is dropped
            file.interrupted = true;
        }
    }
}

// A measuring pass drops what it has counted.
void writeThrough(OutputFile& file, const uint8_t* data, size_t count) {
    if (file.target == Target::measure) return;
    if (file.target == Target::memory) {
        file.memory->insert(file.memory->end(), data, data + count);
    } else if (file.target == Target::soundCard) {
        playThrough(file, data, count);
    } else if (file.coded) {
        if (!writeCoded(*file.coded, data, count)) writeFailed(file);
    } else if (!writeAll(file.descriptor, data, count)) {
        writeFailed(file);
    }
}

void flushBuffer(OutputFile& file) {
    writeThrough(file, file.buffer.get(), file.buffered);
    file.buffered = 0;
}

void start(OutputFile& file, Target target, OutputFormat format) {
    file.target = target;
    file.descriptor = -1;
    file.shownName.clear();
    file.finalPath.clear();
    file.partPath.clear();
    file.format = format;
    file.codec = Codec::wav;
    file.coded.reset();
    file.sound.reset();
    file.interrupted = false;
    file.announced = 0;
    file.dataBytes = 0;
    file.buffered = 0;
    onFailure([&file] { abandonOutput(file); });
}

// Where the bytes of a file output go: standard output, the special file itself, or a
// temporary beside the file the name (through its links) leads to. -1 with errno set.
int openDescriptor(OutputFile& file, const OutputPlace& place) {
    switch (place.placement) {
    case Placement::standardOutput: return standardOutputDescriptor();
    case Placement::inPlace: return openInPlace(place.path);
    case Placement::folder: errno = EISDIR; return -1;
    case Placement::throughTemporary: break;
    }
    file.finalPath = place.path;
    int descriptor = openTemporaryFile(file.finalPath, file.partPath);
    if (descriptor >= 0) takeModeAndOwner(descriptor, file.finalPath);
    return descriptor;
}

// A compressed output's encoder, behind the file's own descriptor.
void openCodec(OutputFile& file, Codec codec) {
    file.codec = codec;
    std::string why;
    const OutputFormat& format = file.format;
    bool canSeek = file.target == Target::file;
    file.coded = openCoded(file.descriptor, canSeek, codec, format.sampleRate, format.channels, format.bitsPerSample, why);
    if (!file.coded) {
        fail(Stream::out, "ERROR: unable to write %s as %s: %s\n", file.shownName.c_str(), codecName(codec), why.c_str());
    }
}

void putHeader(OutputFile& file) {
    if (file.format.raw || file.codec != Codec::wav || file.target == Target::measure) return;
    // An output written in place may not seek back: its lengths were measured beforehand.
    // A regular file gets them patched when it is finished.
    uint64_t dataBytes = file.target == Target::inPlace ? file.announced : 0;
    std::array<uint8_t, wavHeaderSize> header =
        wavHeader(file.format.sampleRate, file.format.channels, file.format.bitsPerSample, dataBytes);
    std::memcpy(&file.buffer[file.buffered], header.data(), header.size());
    file.buffered += header.size();
}

void patchLengths(OutputFile& file) {
    if (file.format.raw || file.codec != Codec::wav) return;
    for (const LengthField& field : lengthFields(file.dataBytes)) {
        if (file.target == Target::memory) {
            std::copy(field.bytes.begin(), field.bytes.end(), file.memory->begin() + static_cast<long>(field.offset));
        } else if (!writeAt(file.descriptor, field.offset, field.bytes.data(), field.bytes.size())) {
            writeFailed(file);
        }
    }
}

void closeOutput(OutputFile& file) {
    int descriptor = file.descriptor;
    file.descriptor = -1;
    // Standard output stays open: the process owns it, not the run.
    if (descriptor != 1 && !closeDescriptor(descriptor)) writeFailed(file);
}

void finishCodec(OutputFile& file) {
    std::string why;
    if (file.coded && !finishCoded(file.coded, why)) {
        if (why.empty()) writeFailed(file);
        fail(Stream::out, "ERROR: unable to write %s: %s\n", file.shownName.c_str(), why.c_str());
    }
}

// A finished regular file: moved over the final name in one step.
void moveIntoPlace(OutputFile& file) {
    int descriptor = file.descriptor;
    file.descriptor = -1;
    if (!replaceWithTemporary(descriptor, file.partPath, file.finalPath)) writeFailed(file);
}

}  // namespace

void openOutput(OutputFile& file, const OutputTarget& output, OutputFormat format, uint64_t announcedDataBytes) {
    const OutputPlace& place = output.place;
    Target target = file.memory ? Target::memory : writesInPlace(place) ? Target::inPlace : Target::file;
    start(file, target, format);
    const std::string& name = output.shownName;
    file.shownName = name;
    file.announced = announcedDataBytes;
    if (target == Target::memory) {
        file.memory->clear();
    } else {
        guardAgainstEndingSignals();
        file.descriptor = openDescriptor(file, place);
        if (file.descriptor < 0) {
            int error = errno;
            file.target = Target::none;
            failWithReason(name.c_str(), error, Stream::out, "ERROR: unable to create wavFile %s\n", name.c_str());
        }
        if (output.codec != Codec::wav) openCodec(file, output.codec);
    }
    putHeader(file);
}

bool openPlayed(OutputFile& file, const std::string& device, OutputFormat format, uint64_t announcedDataBytes,
                std::string& why) {
    start(file, Target::soundCard, format);
    file.announced = announcedDataBytes;
    catchInterrupt();
    file.sound = openSoundStream(Direction::play, device, format.sampleRate, format.channels, format.bitsPerSample, why);
    if (!file.sound) {
        file.target = Target::none;
        return false;
    }
    file.shownName = soundDeviceName(*file.sound);
    return true;
}

void openMeasure(OutputFile& file, OutputFormat format) { start(file, Target::measure, format); }

uint8_t* reserveSamples(OutputFile& file, size_t most) {
    // Room beyond the buffer would be written past its end: a caller that asks for it is wrong.
    if (most > OutputFile::bufferSize) {
        sayError("romsong: internal error: %zu bytes asked of a %zu-byte output buffer\n", most, OutputFile::bufferSize);
        std::abort();
    }
    bool playing = file.target == Target::soundCard && file.buffered >= playedBlock;
    if (OutputFile::bufferSize - file.buffered < most || playing) flushBuffer(file);
    return &file.buffer[file.buffered];
}

void commitSamples(OutputFile& file, size_t count) {
    file.buffered += count;
    file.dataBytes += count;
    if (file.dataBytes > maxWavData && !file.format.raw && file.codec == Codec::wav && file.target != Target::measure) {
        failOutput(file, "ERROR: %s would pass the 4 GB size limit of its length fields\n");
    }
}

void putSamples(OutputFile& file, const uint8_t* data, size_t count) {
    while (count > 0) {
        size_t part = std::min(count, OutputFile::bufferSize);
        std::memcpy(reserveSamples(file, part), data, part);
        commitSamples(file, part);
        data += part;
        count -= part;
    }
}

void finishOutput(OutputFile& file) {
    Target target = file.target;
    if (target == Target::none) return;
    if (target != Target::measure) flushBuffer(file);
    finishCodec(file);
    std::string why;
    if (file.sound && !drainSound(file.sound, why)) {
        fail(Stream::out, "ERROR: unable to play on %s: %s\n", file.shownName.c_str(), why.c_str());
    }
    if (target == Target::inPlace) {
        // The measuring pass read the same images; only an image changed since gives another count.
        if (!file.format.raw && file.dataBytes != file.announced) {
            failOutput(file, "ERROR: an image changed while %s was written\n");
        }
        closeOutput(file);
    } else if (target == Target::file || target == Target::memory) {
        patchLengths(file);
        if (target == Target::file) moveIntoPlace(file);
    }
    file.target = Target::none;
    onFailure(nullptr);
}

void abandonOutput(OutputFile& file) {
    file.coded.reset();
    file.sound.reset();
    if (file.descriptor > 1) closeDescriptor(file.descriptor);
    file.descriptor = -1;
    if (!file.partPath.empty()) removeFile(file.partPath);
    file.partPath.clear();
    removeOnSignal("");
    file.target = Target::none;
}
