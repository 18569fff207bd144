#include "signal/container.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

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

std::string folderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

// A short temporary name in the final file's folder that no other file has yet. Its
// length does not depend on the final name's, so a name the folder allows always works.
template <typename Make>
bool withTemporaryName(Make make) {
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".romsong-%08x.part", static_cast<unsigned>(pick()));
        output.partPath = (fs::path(folderOf(output.finalPath)) / name).string();
        removeOnSignal(output.partPath);
        if (make(output.partPath)) return true;
        if (errno != EEXIST) break;  // the folder is missing or not writable: no name will do
    }
    removeOnSignal("");
    output.partPath.clear();
    return false;
}

// The file is written unnamed where the system allows it, so that nothing is left even
// after a power cut; otherwise under its temporary name.
void createTemporary() {
    output.descriptor = openUnnamedFile(folderOf(output.finalPath));
    if (output.descriptor < 0) {
        withTemporaryName([](const std::string& path) {
            output.descriptor = createNewFile(path);
            return output.descriptor >= 0;
        });
    }
    if (output.descriptor >= 0) takeModeAndOwner(output.descriptor, output.finalPath);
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
    std::array<uint8_t, wavHeaderSize> header = wavHeader(output.format.sampleRate, dataBytes);
    std::memcpy(&outBuffer[output.buffered], header.data(), header.size());
    output.buffered += header.size();
}

void closeOutput() {
    int descriptor = output.descriptor;
    output.descriptor = -1;
    // Standard output stays open: the process owns it, not the run.
    if (descriptor != 1 && !closeDescriptor(descriptor)) writeFailed();
}

// A finished regular file: named, then moved over the final name in one step.
void moveIntoPlace() {
    if (output.partPath.empty()) {
        int descriptor = output.descriptor;
        if (!withTemporaryName([&](const std::string& path) { return nameUnnamedFile(descriptor, path); })) writeFailed();
    }
    closeOutput();
    if (!renameFile(output.partPath, output.finalPath)) writeFailed();
    removeOnSignal("");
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
        createTemporary();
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
