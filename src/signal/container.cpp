#include "signal/container.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "run/console.h"

uint64_t flength = 0;
uint32_t wavFlength = 0;

namespace {

namespace fs = std::filesystem;

enum class Target { none, measure, file, inPlace };

Target target = Target::none;
std::FILE* wavFile = nullptr;
std::string shownName;   // the name the user knows, used in every message
std::string finalPath;   // where a finished regular file ends up
std::string partPath;    // the temporary file it is written as until then
uint64_t announced = 0;
bool rawMode = false;    // raw output has no length fields to overflow

// Samples are gathered here and written in large blocks.
std::array<uint8_t, 1 << 18> outBuffer;
size_t buffered = 0;

// The 44-byte header; putHeader fills in the rate.
constexpr std::array<uint8_t, 44> headerTemplate = {
    'R', 'I', 'F', 'F',
    0x80, 0x80, 0x80, 0x80,   // RIFF size: placeholder, patched to data size + 36
    'W', 'A', 'V', 'E',
    'f', 'm', 't', ' ',
    16, 0, 0, 0,              // format chunk size
    1, 0,                     // format: PCM
    1, 0,                     // channels: mono
    0, 0, 0, 0,               // sample rate
    0, 0, 0, 0,               // byte rate: one byte per sample
    1, 0,                     // block alignment
    8, 0,                     // bits per sample
    'd', 'a', 't', 'a',
    0, 0, 0, 0,               // data size: placeholder, patched to the data size
};
constexpr size_t riffSizeAt = 4, sampleRateAt = 24, byteRateAt = 28, dataSizeAt = 40;

void putLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

[[noreturn]] void writeFailed() {
    fail(Stream::out, "ERROR: unable to write wavFile %s\n", shownName.c_str());
}

// A measuring pass drops what it has counted.
void writeThrough(const uint8_t* data, size_t count) {
    if (target == Target::measure) return;
    if (std::fwrite(data, 1, count, wavFile) != count) writeFailed();
}

void flushBuffer() {
    writeThrough(outBuffer.data(), buffered);
    buffered = 0;
}

// A temporary name beside the final file that no other file has yet.
std::FILE* createPartFile() {
    fs::path final(finalPath);
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(pick()));
        fs::path part = final.parent_path() / ("." + final.filename().string() + suffix);
        partPath = part.string();
        if (std::FILE* file = std::fopen(partPath.c_str(), "wbx")) return file;
        if (errno != EEXIST) break;  // the folder is missing or not writable: no name will do
    }
    partPath.clear();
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
    if (partPath.size() < sizeof interruptedPart) std::memcpy(interruptedPart, partPath.c_str(), partPath.size() + 1);
}

void reset() {
    interruptedPart[0] = '\0';
    target = Target::none;
    wavFile = nullptr;
    buffered = 0;
    partPath.clear();
}

}  // namespace

bool writesInPlace(const std::string& wavName, bool toStdout) {
    if (toStdout) return true;
    // A device name may lead to a regular file (/dev/stdout to the shell's redirection);
    // it is still written where it leads, never replaced.
    if (wavName.rfind("/dev/", 0) == 0 || wavName.rfind("/proc/", 0) == 0) return true;
    std::error_code error;
    fs::file_status status = fs::status(wavName, error);
    return fs::exists(status) && !fs::is_regular_file(status);
}

void openOutput(const std::string& wavName, bool toStdout) {
    shownName = wavName;
    buffered = 0;
    if (toStdout) {
        wavFile = stdout;
        target = Target::inPlace;
    } else if (writesInPlace(wavName, toStdout)) {
        wavFile = std::fopen(wavName.c_str(), "wb");
        target = Target::inPlace;
    } else {
        finalPath = linkTarget(wavName);
        wavFile = createPartFile();
        target = Target::file;
        if (wavFile) guardPartFile();
    }
    if (!wavFile) {
        target = Target::none;
        fail(Stream::out, "ERROR: unable to create wavFile %s\n", wavName.c_str());
    }
}

void openMeasure() {
    buffered = 0;
    target = Target::measure;
}

bool outputOpen() { return target != Target::none; }

void announceLength(uint64_t dataBytes) { announced = dataBytes; }

void putHeader(const Parms& parms) {
    rawMode = parms.rawOutput != 0;
    if (rawMode || target == Target::measure) return;
    std::array<uint8_t, 44> header = headerTemplate;
    uint32_t rate = parms.use44k ? 44100 : 22050;
    putLe32(&header[sampleRateAt], rate);
    putLe32(&header[byteRateAt], rate);  // one byte per sample, mono
    if (target == Target::inPlace) {
        // Such an output may not seek back: the lengths were measured beforehand.
        putLe32(&header[dataSizeAt], static_cast<uint32_t>(announced));
        putLe32(&header[riffSizeAt], static_cast<uint32_t>(announced + 36));
    }
    std::memcpy(&outBuffer[buffered], header.data(), header.size());
    buffered += header.size();
}

uint8_t* reserveSamples(size_t most) {
    if (outBuffer.size() - buffered < most) flushBuffer();
    return &outBuffer[buffered];
}

void commitSamples(size_t count) {
    buffered += count;
    flength += count;
    if (flength > maxWavData && !rawMode && target != Target::measure) {
        fail(Stream::out, "ERROR: %s would pass the 4 GB size limit of its length fields\n", shownName.c_str());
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

void finishOutput(const Parms& parms) {
    if (target == Target::none) return;
    if (target == Target::measure) {
        reset();
        return;
    }
    flushBuffer();
    wavFlength = static_cast<uint32_t>(flength + 36);  // "WAVE" + format chunk + data chunk header
    if (target == Target::inPlace) {
        // The measuring pass read the same images; only an image changed since gives another count.
        if (!rawMode && flength != announced) {
            fail(Stream::out, "ERROR: an image changed while %s was written\n", shownName.c_str());
        }
        bool closed = wavFile == stdout ? std::fflush(wavFile) == 0 : std::fclose(wavFile) == 0;
        wavFile = nullptr;
        if (!closed) writeFailed();
        reset();
        return;
    }
    if (!parms.rawOutput) {
        uint8_t field[4];
        putLe32(field, static_cast<uint32_t>(flength));
        if (std::fseek(wavFile, dataSizeAt, SEEK_SET) != 0) writeFailed();
        writeThrough(field, 4);
        putLe32(field, wavFlength);
        if (std::fseek(wavFile, riffSizeAt, SEEK_SET) != 0) writeFailed();
        writeThrough(field, 4);
    }
    std::FILE* file = wavFile;
    wavFile = nullptr;
    if (std::fclose(file) != 0) writeFailed();
    std::error_code error;
    fs::rename(partPath, finalPath, error);
    if (error) writeFailed();
    reset();
}

void abandonOutput() {
    if (wavFile && wavFile != stdout) std::fclose(wavFile);
    if (target == Target::file && !partPath.empty()) std::remove(partPath.c_str());
    reset();
}
