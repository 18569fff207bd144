#include "signal/container.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "console/console.h"
#include "platform/platform.h"
#include "signal/wavHeader.h"

namespace {

namespace fs = std::filesystem;

enum class Target { none, measure, file, inPlace };

struct Output {
    Target target = Target::none;
    int descriptor = -1;
    std::string shownName;   // the name the user knows, used in every message
    std::string finalPath;   // where a finished regular file ends up
    std::string partPath;    // its temporary name; empty while the file is unnamed
    OutputFormat format;
    uint64_t announced = 0;  // the data size an output written in place carries
    uint64_t dataBytes = 0;  // bytes behind the header so far
    size_t buffered = 0;     // bytes waiting in the buffer
};

Output output;
// Samples are gathered here and written in large blocks.
std::array<uint8_t, 1 << 18> outBuffer;

// Ends the run with a message about the output, and the system's reason when it gave
// one; the clean-up that runs first drops the output, so the name is copied out of it.
[[noreturn]] void failOutput(const char* format, int error = 0) {
    std::string name = output.shownName;
    if (error) failWithReason(name.c_str(), error, Stream::out, format, name.c_str());
    fail(Stream::out, format, name.c_str());
}

[[noreturn]] void writeFailed() { failOutput("ERROR: unable to write wavFile %s\n", errno); }

// A measuring pass drops what it has counted.
void writeThrough(const uint8_t* data, size_t count) {
    if (output.target == Target::measure) return;
    if (!writeAll(output.descriptor, data, count)) writeFailed();
}

void flushBuffer() {
    writeThrough(outBuffer.data(), output.buffered);
    output.buffered = 0;
}

// Through a symbolic link the file it names is replaced, not the link, even when that
// file does not exist yet.
std::string linkTarget(const std::string& name) {
    std::error_code error;
    fs::path path(name);
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++depth) {
        fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

void start(Target target, OutputFormat format) {
    output = Output{};
    output.target = target;
    output.format = format;
    onFailure(abandonOutput);
}

void putHeader() {
    if (output.format.raw || output.target == Target::measure) return;
    // An output written in place may not seek back: its lengths were measured beforehand.
    // A regular file gets them patched when it is finished.
    uint64_t dataBytes = output.target == Target::inPlace ? output.announced : 0;
    std::array<uint8_t, wavHeaderSize> header =
        wavHeader(output.format.sampleRate, output.format.channels, output.format.bitsPerSample, dataBytes);
    std::memcpy(&outBuffer[output.buffered], header.data(), header.size());
    output.buffered += header.size();
}

void closeOutput() {
    int descriptor = output.descriptor;
    output.descriptor = -1;
    // Standard output stays open: the process owns it, not the run.
    if (descriptor != 1 && !closeDescriptor(descriptor)) writeFailed();
}

// A finished regular file: moved over the final name in one step.
void moveIntoPlace() {
    int descriptor = output.descriptor;
    output.descriptor = -1;
    if (!replaceWithTemporary(descriptor, output.partPath, output.finalPath)) writeFailed();
}

}  // namespace

bool writesInPlace(const std::string& name, bool toStdout) { return toStdout || isSpecialFile(name); }

void openOutput(const std::string& name, bool toStdout, OutputFormat format, uint64_t announcedDataBytes) {
    bool inPlace = writesInPlace(name, toStdout);
    start(inPlace ? Target::inPlace : Target::file, format);
    output.shownName = name;
    output.announced = announcedDataBytes;
    guardAgainstEndingSignals();
    if (toStdout) {
        output.descriptor = 1;
    } else if (inPlace) {
        output.descriptor = openInPlace(name);
    } else {
        output.finalPath = linkTarget(name);
        output.descriptor = openTemporaryFile(output.finalPath, output.partPath);
        if (output.descriptor >= 0) takeModeAndOwner(output.descriptor, output.finalPath);
    }
    if (output.descriptor < 0) {
        int error = errno;
        output.target = Target::none;
        failWithReason(name.c_str(), error, Stream::out, "ERROR: unable to create wavFile %s\n", name.c_str());
    }
    putHeader();
}

void openMeasure(OutputFormat format) { start(Target::measure, format); }

bool outputOpen() { return output.target != Target::none; }

uint64_t outputDataBytes() { return output.dataBytes; }

uint8_t* reserveSamples(size_t most) {
    if (outBuffer.size() - output.buffered < most) flushBuffer();
    return &outBuffer[output.buffered];
}

void commitSamples(size_t count) {
    output.buffered += count;
    output.dataBytes += count;
    if (output.dataBytes > maxWavData && !output.format.raw && output.target != Target::measure) {
        failOutput("ERROR: %s would pass the 4 GB size limit of its length fields\n");
    }
}

void putSamples(const uint8_t* data, size_t count) {
    while (count > 0) {
        size_t part = std::min(count, outBuffer.size());
        std::memcpy(reserveSamples(part), data, part);
        commitSamples(part);
        data += part;
        count -= part;
    }
}

void finishOutput() {
    if (output.target == Target::none) return;
    if (output.target == Target::measure) {
        output.target = Target::none;
        return;
    }
    flushBuffer();
    if (output.target == Target::inPlace) {
        // The measuring pass read the same images; only an image changed since gives another count.
        if (!output.format.raw && output.dataBytes != output.announced) {
            failOutput("ERROR: an image changed while %s was written\n");
        }
        closeOutput();
    } else {
        if (!output.format.raw) {
            for (const LengthField& field : lengthFields(output.dataBytes)) {
                if (!writeAt(output.descriptor, field.offset, field.bytes.data(), field.bytes.size())) writeFailed();
            }
        }
        moveIntoPlace();
    }
    output.target = Target::none;
}

void abandonOutput() {
    if (output.descriptor > 1) closeDescriptor(output.descriptor);
    if (!output.partPath.empty()) removeFile(output.partPath);
    removeOnSignal("");
    output = Output{};
}
