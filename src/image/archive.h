// Images kept in archives (.zip, .7z, .gz), read through libarchive: the only part of the
// program that knows the library. An archive is listed once when the run is planned and
// each image read from it when its load is sent, so that one image is held at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/imageInfo.h"

// No image is this large: an entry past it is refused before more of it is unpacked.
constexpr int64_t largestEntry = 1 << 20;

// Whether the name ends as an archive's the program opens (".zip", ".7z", ".gz", in any case).
bool isArchiveName(const std::string& name);

struct ArchiveEntry {
    std::string name;  // its path inside the archive
    size_t index = 0;  // its place among the archive's entries, folders included
    int64_t size = 0;  // its length, unpacked
};

// The archive's files in its order, folders and links left out, each unpacked once so that
// damage shows now; or why it gives none: "pack.zip is a damaged zip archive (...)", "an
// entry over 1 MiB".
struct ArchiveListing {
    std::vector<ArchiveEntry> entries;
    std::optional<std::string> fault;
    bool bare = false;  // a compressed file, not an archive: its one entry is named after it ("game.bin.gz" holds "game.bin")
};
ArchiveListing listArchive(const std::string& path);

// Reads the entry into `buffer` (maxImageSize bytes) and sets `image`; the reason when it cannot.
std::optional<std::string> readArchiveEntry(const std::string& path, const ArchiveEntry& entry, uint8_t* buffer,
                                            ImageBytes& image);

// Whether the name is an archive's and a regular file: what is opened as an archive.
bool opensAsArchive(const std::string& name);

// What an archive given as an image holds, by its entries' sizes: its images, a note on each
// entry skipped ("pack.zip: notes.txt skipped: 11 bytes, not the size of an image"), or the
// fault that leaves it none.
struct ArchiveImages {
    std::vector<ArchiveEntry> images;
    std::vector<std::string> notes;
    std::string fault;
    bool bare = false;  // as ArchiveListing's
};
ArchiveImages imagesIn(const std::string& path);
