#include "recording/soundFile.h"

#include "sound/soundLibrary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "recording/pcmSamples.h"

struct SoundFile {
    SNDFILE* handle = nullptr;
    SF_INFO info{};
    // A file in memory, read through the library's virtual input.
    const uint8_t* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t at = 0;
    // The file's own samples, for 8- and 16-bit PCM: read many blocks at a time, as a call
    // of the library costs a system call, and handed out a block at a time.
    std::vector<uint8_t> raw;
    size_t rawFrom = 0;  // ... the first byte not handed out yet
};

void SoundFileCloser::operator()(SoundFile* file) const {
    if (file->handle) sndfile.sf_close(file->handle);
    delete file;
}

namespace {

SoundFile& memoryOf(void* data) { return *static_cast<SoundFile*>(data); }

sf_count_t memoryLength(void* data) { return memoryOf(data).size; }

sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
    SoundFile& file = memoryOf(data);
    sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.size : 0;
    sf_count_t target = base + offset;
    if (target < 0 || target > file.size) return -1;
    file.at = target;
    return target;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* data) {
    SoundFile& file = memoryOf(data);
    sf_count_t part = count < file.size - file.at ? count : file.size - file.at;
    if (part <= 0) return 0;
    std::memcpy(out, file.bytes + file.at, static_cast<size_t>(part));
    file.at += part;
    return part;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* data) { return memoryOf(data).at; }

SoundFilePointer opened(SoundFilePointer file, std::string& reason) {
    if (!file->handle) {
        reason = sndfile.sf_strerror(nullptr);
        return nullptr;
    }
    return file;
}

}  // namespace

SoundFilePointer openSoundFile(const std::string& path, std::string& reason) {
    if (!loadSoundLibrary(reason)) return nullptr;
    SoundFilePointer file(new SoundFile);
    file->handle = sndfile.sf_open(path.c_str(), SFM_READ, &file->info);
    return opened(std::move(file), reason);
}

SoundFilePointer openSoundMemory(const uint8_t* bytes, size_t size, std::string& reason) {
    static SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    if (!loadSoundLibrary(reason)) return nullptr;
    SoundFilePointer file(new SoundFile);
    file->bytes = bytes;
    file->size = static_cast<sf_count_t>(size);
    file->handle = sndfile.sf_open_virtual(&io, SFM_READ, &file->info, file.get());
    return opened(std::move(file), reason);
}

namespace {

// The samples of 8- and 16-bit PCM are read as the file holds them and made floats here.
// Only containers that hold the samples as they are (FLAC's subtype names the samples it
// decodes to), and 16 bits only little-endian: the library reads them unswapped where the
// file's byte order is the machine's.
std::optional<PcmForm> rawFormOf(SoundFile& file) {
    constexpr std::array<int, 6> plain{SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64, SF_FORMAT_W64, SF_FORMAT_AIFF, SF_FORMAT_AU};
    int container = file.info.format & SF_FORMAT_TYPEMASK;
    if (std::find(plain.begin(), plain.end(), container) == plain.end()) return std::nullopt;
    int subtype = file.info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_PCM_U8) return PcmForm::unsigned8;
    bool asHeld = sndfile.sf_command(file.handle, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_FALSE;
    if (subtype == SF_FORMAT_PCM_16 && asHeld && hostIsLittleEndian) return PcmForm::signed16;
    return std::nullopt;
}

// The reads of the file's samples: 256 KB, where the blocks of the decoding are some 8 KB.
constexpr size_t rawReadBytes = 256 << 10;

size_t readRaw(SoundFile& file, PcmForm form, float* interleaved, size_t frames) {
    size_t sampleBytes = pcmWidth(form);
    size_t frameBytes = sampleBytes * static_cast<size_t>(file.info.channels);
    if (file.raw.size() - file.rawFrom < frameBytes) {
        // Whole frames only; a piece of a frame is left where the file ends.
        file.raw.resize(std::max(frames, rawReadBytes / frameBytes) * frameBytes);
        sf_count_t got = sndfile.sf_read_raw(file.handle, file.raw.data(), static_cast<sf_count_t>(file.raw.size()));
        file.raw.resize(got > 0 ? static_cast<size_t>(got) / frameBytes * frameBytes : 0);
        file.rawFrom = 0;
    }
    size_t taken = std::min(frames, (file.raw.size() - file.rawFrom) / frameBytes);
    pcmToFloats(file.raw.data() + file.rawFrom, interleaved, taken * static_cast<size_t>(file.info.channels), form);
    file.rawFrom += taken * frameBytes;
    return taken;
}

}  // namespace

SampleSource sourceOf(SoundFile& file) {
    SampleSource source;
    source.sampleRate = file.info.samplerate;
    source.channels = file.info.channels;
    std::optional<PcmForm> form = rawFormOf(file);
    source.read = [&file, form](float* interleaved, size_t frames) {
        if (form) return readRaw(file, *form, interleaved, frames);
        sf_count_t got = sndfile.sf_readf_float(file.handle, interleaved, static_cast<sf_count_t>(frames));
        return got > 0 ? static_cast<size_t>(got) : 0;
    };
    return source;
}
