/*
 * Reads an image from a named file or an open stream, keeping at most maxImageSize bytes but
 * giving the whole length, so the size can exceed the bytes held. A file's length comes from
 * seeking to its end, a stream's from reading it out. Both return nullopt on success.
 */
#include "image/imageFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::optional<ImageFileFault> readImageStream(std::FILE* stream, const std::string& name, StreamImage& image) {
    image.bytes.assign(maxImageSize, 0);
    size_t kept = std::fread(image.bytes.data(), 1, maxImageSize, stream);
    // Past the buffer only the length counts: the size checks refuse such an image.
    uintmax_t length = kept;
    std::vector<uint8_t> rest(maxImageSize);
    // Runs only after a full first read: a 70000-byte stream keeps 65536 bytes and counts the
    // other 4464 here.
    for (size_t got; kept == maxImageSize && (got = std::fread(rest.data(), 1, rest.size(), stream)) > 0;) length += got;
    if (std::ferror(stream)) return ImageFileFault{"unable to read .bin file " + name, std::strerror(errno)};
    image.bytes.resize(kept);
    image.length = static_cast<int32_t>(std::min<uintmax_t>(length, INT32_MAX));
    return std::nullopt;
}

std::optional<ImageFileFault> readImageFile(const std::string& name, uint8_t* buffer, ImageBytes& image) {
    std::error_code error;
    fs::file_status status = fs::status(name, error);
    if (fs::is_directory(status)) return ImageFileFault{name + " is a folder, not a .bin file", std::strerror(EISDIR)};
    // A missing name passes both tests, so fopen fails below and errno gives the reason.
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        return ImageFileFault{name + " is not a regular file", "not a regular file"};
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return ImageFileFault{"unable to open .bin file " + name, std::strerror(errno)};
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    size_t wanted = length < 0 ? 0 : static_cast<size_t>(std::min<long>(length, maxImageSize));
    size_t got = std::fread(buffer, 1, wanted, file);
    // Taken before fclose, which may change errno.
    int readError = errno;
    bool broken = length < 0 || got != wanted || std::ferror(file);
    std::fclose(file);
    if (broken) return ImageFileFault{"unable to read .bin file " + name, std::strerror(readError)};
    // A 70000-byte file gives size 70000 with only 65536 bytes in the buffer.
    image = {buffer, static_cast<int32_t>(std::min<long>(length, INT32_MAX))};
    return std::nullopt;
}
