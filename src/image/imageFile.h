// Reading an image file, for the converter and for the verifier's comparison alike.
#pragma once

#include <cstdint>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "image/imageInfo.h"

// Why an image file could not be read: the converter's line for it ("x is a folder, not a
// .bin file") and the bare reason the verifier gives after the name ("Is a directory").
struct ImageFileFault {
    std::string message;
    std::string reason;
};

// Reads the whole image into `buffer` (maxImageSize bytes; at most the file's first 65536
// are kept) and sets `image`, whose length is the file's. A folder, a pipe or a device is
// refused before it is opened: a pipe would be waited on for ever.
std::optional<ImageFileFault> readImageFile(const std::string& name, uint8_t* buffer, ImageBytes& image);
// An image read from an open stream to its end (standard input, for the image "-"): its
// bytes, at most maxImageSize of them, and its whole length.
struct StreamImage {
    std::vector<uint8_t> bytes;
    int32_t length = 0;
};
std::optional<ImageFileFault> readImageStream(std::FILE* stream, const std::string& name, StreamImage& image);
