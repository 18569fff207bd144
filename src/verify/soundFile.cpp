/*
 * Opens a sound file with libsndfile, from a path or from bytes in memory, and presents it as a
 * SampleSource. For memory, the library calls back into the small functions here, which act on the
 * SoundFile as on a file with a read position. A failed open returns null and sets the reason.
 */
#include "verify/soundFile.h"

#include <sndfile.h>

#include <cstring>

struct SoundFile {
    SNDFILE* handle = nullptr;
    SF_INFO info{};
    // A file in memory, read through the library's virtual input.
    const uint8_t* bytes = nullptr;
    sf_count_t size = 0;
    sf_count_t at = 0;
};

void SoundFileCloser::operator()(SoundFile* file) const {
    // The handle is closed before the delete, since a virtual input has this object as its user
    // data. After a failed open there is no handle, only the object to free.
    if (file->handle) sf_close(file->handle);
    delete file;
}

namespace {

SoundFile& memoryOf(void* data) { return *static_cast<SoundFile*>(data); }

sf_count_t memoryLength(void* data) { return memoryOf(data).size; }

sf_count_t memorySeek(sf_count_t offset, int whence, void* data) {
    SoundFile& file = memoryOf(data);
    sf_count_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.size : 0;
    sf_count_t target = base + offset;
    // The very end is a valid position; a refused seek leaves the position as it was.
    if (target < 0 || target > file.size) return -1;
    file.at = target;
    return target;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* data) {
    SoundFile& file = memoryOf(data);
    // Reads no further than the end: at position 90 of 100, a request for 32 bytes gives 10.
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
        // With no handle to ask, libsndfile gives the error of the last failed open.
        reason = sf_strerror(nullptr);
        return nullptr;
    }
    return file;
}

}  // namespace

SoundFilePointer openSoundFile(const std::string& path, std::string& reason) {
    SoundFilePointer file(new SoundFile);
    file->handle = sf_open(path.c_str(), SFM_READ, &file->info);
    return opened(std::move(file), reason);
}

SoundFilePointer openSoundMemory(const uint8_t* bytes, size_t size, std::string& reason) {
    static SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SoundFilePointer file(new SoundFile);
    file->bytes = bytes;
    file->size = static_cast<sf_count_t>(size);
    // The library keeps this address for its callbacks. Moving the pointer afterwards is harmless,
    // as the object itself stays where it is.
    file->handle = sf_open_virtual(&io, SFM_READ, &file->info, file.get());
    return opened(std::move(file), reason);
}

SampleSource sourceOf(SoundFile& file) {
    SampleSource source;
    source.sampleRate = file.info.samplerate;
    source.channels = file.info.channels;
    // The file is captured by reference and must outlive the source. Counts are in frames, so the
    // buffer needs room for frames times channels floats.
    source.read = [&file](float* interleaved, size_t frames) {
        sf_count_t got = sf_readf_float(file.handle, interleaved, static_cast<sf_count_t>(frames));
        return got > 0 ? static_cast<size_t>(got) : 0;
    };
    return source;
}
