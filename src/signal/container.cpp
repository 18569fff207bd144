#include "signal/container.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "console/console.h"
#include "signal/wavHeader.h"

namespace {

namespace fs = std::filesystem;

enum class Target { none, measure, file, inPlace };

struct Output {
    Target target = Target::none;
    std::FILE* file = nullptr;
    std::string shownName;   // the name the user knows, used in every message
    std::string finalPath;   // where a finished regular file ends up
    std::string partPath;    // the temporary file it is written as until then
    OutputFormat format;
    uint64_t announced = 0;  // the data size an output written in place carries
    uint64_t dataBytes = 0;  // bytes behind the header so far
    size_t buffered = 0;     // bytes waiting in the buffer
};

Output output;
// Samples are gathered here and written in large blocks.
std::array<uint8_t, 1 << 18> outBuffer;

// Ends the run with a message about the output; the clean-up that fail runs first drops
// the output, so the name is copied out of it.
[[noreturn]] void failOutput(const char* format) {
    std::string name = output.shownName;
    fail(Stream::out, format, name.c_str());
}

[[noreturn]] void writeFailed() { failOutput("ERROR: unable to write wavFile %s\n"); }

// A measuring pass drops what it has counted.
void writeThrough(const uint8_t* data, size_t count) {
    if (output.target == Target::measure) return;
    if (std::fwrite(data, 1, count, output.file) != count) writeFailed();
}

void flushBuffer() {
    writeThrough(outBuffer.data(), output.buffered);
    output.buffered = 0;
}

// A temporary name beside the final file that no other file has yet.
std::FILE* createPartFile() {
    fs::path final(output.finalPath);
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(pick()));
        fs::path part = final.parent_path() / ("." + final.filename().string() + suffix);
        output.partPath = part.string();
        if (std::FILE* file = std::fopen(output.partPath.c_str(), "wbx")) return file;
        if (errno != EEXIST) break;  // the folder is missing or not writable: no name will do
    }
    output.partPath.clear();
    return nullptr;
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

// The temporary file's name where a signal handler can read it.
char interruptedPart[4096];

// An interrupted run (Ctrl-C, a hangup, kill) removes its temporary file, then ends as
// the signal would have ended it.
extern "C" void removePartAndEnd(int signal) {
    if (interruptedPart[0]) std::remove(interruptedPart);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void guardPartFile() {
    static bool installed = false;
    if (!installed) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, removePartAndEnd);
        installed = true;
    }
    const std::string& part = output.partPath;
    if (part.size() < sizeof interruptedPart) std::memcpy(interruptedPart, part.c_str(), part.size() + 1);
}

void start(Target target, OutputFormat format) {
    interruptedPart[0] = '\0';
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

// Closes the file; a failed close is a failed write.
void closeFile() {
    std::FILE* file = output.file;
    output.file = nullptr;
    bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!closed) writeFailed();
}

}  // namespace

bool writesInPlace(const std::string& name, bool toStdout) {
    if (toStdout) return true;
    // A device name may lead to a regular file (/dev/stdout to the shell's redirection);
    // it is still written where it leads, never replaced.
    if (name.rfind("/dev/", 0) == 0 || name.rfind("/proc/", 0) == 0) return true;
    std::error_code error;
    fs::file_status status = fs::status(name, error);
    return fs::exists(status) && !fs::is_regular_file(status);
}

void openOutput(const std::string& name, bool toStdout, OutputFormat format, uint64_t announcedDataBytes) {
    bool inPlace = writesInPlace(name, toStdout);
    start(inPlace ? Target::inPlace : Target::file, format);
    output.shownName = name;
    output.announced = announcedDataBytes;
    if (toStdout) {
        output.file = stdout;
    } else if (inPlace) {
        output.file = std::fopen(name.c_str(), "wb");
    } else {
        output.finalPath = linkTarget(name);
        output.file = createPartFile();
        if (output.file) guardPartFile();
    }
    if (!output.file) {
        output.target = Target::none;
        fail(Stream::out, "ERROR: unable to create wavFile %s\n", name.c_str());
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
        closeFile();
    } else {
        if (!output.format.raw) {
            for (const LengthField& field : lengthFields(output.dataBytes)) {
                if (std::fseek(output.file, static_cast<long>(field.offset), SEEK_SET) != 0) writeFailed();
                writeThrough(field.bytes.data(), field.bytes.size());
            }
        }
        closeFile();
        std::error_code error;
        fs::rename(output.partPath, output.finalPath, error);
        if (error) writeFailed();
    }
    interruptedPart[0] = '\0';
    output.target = Target::none;
}

void abandonOutput() {
    if (output.file && output.file != stdout) std::fclose(output.file);
    if (output.target == Target::file && !output.partPath.empty()) std::remove(output.partPath.c_str());
    interruptedPart[0] = '\0';
    output = Output{};
}
