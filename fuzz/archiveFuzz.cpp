// Any bytes as an archive image: the first byte chooses a .zip, .7z or .gz name, the rest
// is the file; it is listed as a run plans it, then each entry read as its load would be,
// to the length the listing found.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "image/archive.h"

namespace {

std::string scratchFolder() {
    static const std::string folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("romsong-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const names[] = {"/image.zip", "/image.7z", "/image.bin.gz"};
    const std::string path = scratchFolder() + names[data[0] % 3];
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    static std::array<uint8_t, maxImageSize> buffer;
    ArchiveListing listing = listArchive(path);
    for (const ArchiveEntry& entry : listing.entries) {
        ImageBytes image{buffer.data(), 0};
        // Read again, the entry has the length the listing found.
        if (!readArchiveEntry(path, entry, buffer.data(), image) && image.size != entry.size) __builtin_trap();
    }
    return 0;
}
