#include "image/archive.h"

#include <filesystem>

#include "image/schemes.h"

// The page unpacks a zip file itself and hands the converter the images inside: its
// WebAssembly has no libarchive, and opens no archive.
#ifndef __EMSCRIPTEN__

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "console/fileName.h"
#include "platform/platform.h"

namespace {

// libarchive is loaded when a run first opens an archive: every other run would pay the
// loader for it and the compression libraries it brings at its start. The calls the
// program makes:
#define ARCHIVE_CALLS(call) \
    call(archive_entry_filetype) call(archive_entry_pathname) call(archive_entry_pathname_utf8) \
    call(archive_entry_size) call(archive_entry_size_is_set) call(archive_errno) \
    call(archive_error_string) call(archive_filter_count) call(archive_read_data) \
    call(archive_read_free) call(archive_read_new) call(archive_read_next_header) \
    call(archive_read_open_filename) call(archive_read_support_filter_gzip) \
    call(archive_read_support_format_7zip) call(archive_read_support_format_raw) \
    call(archive_read_support_format_zip) call(archive_set_error)

struct ArchiveLibrary {
#define ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    ARCHIVE_CALLS(ARCHIVE_POINTER)
#undef ARCHIVE_POINTER
};

ArchiveLibrary la;

bool loadArchiveLibrary(std::string& why) {
    return loadCallsOnce(la, "the archive library", [](std::string& failure) {
        void* library = openLibrary(ROMSONG_ARCHIVE_LIBRARY, failure);
        bool loaded = library != nullptr;
#define ARCHIVE_LOAD(name) loaded = loaded && loadCall(library, #name, la.name, failure);
        ARCHIVE_CALLS(ARCHIVE_LOAD)
#undef ARCHIVE_LOAD
        return loaded;
    }, why);
}

// What the library is to read each archive as, by its name's ending.
using Support = int (*)(struct archive*);
struct ArchiveKind {
    const char* extension;
    const char* name;                  // as messages call it
    Support ArchiveLibrary::*format;   // the container of the entries
    Support ArchiveLibrary::*filter;   // the compression around it: a bare compressed file is one entry
};
const ArchiveKind kinds[] = {
    {".zip", "zip archive",   &ArchiveLibrary::archive_read_support_format_zip,  nullptr},                                            // zip
    {".7z",  "7-Zip archive", &ArchiveLibrary::archive_read_support_format_7zip, nullptr},                                            // 7z
    {".gz",  "gzip file",     &ArchiveLibrary::archive_read_support_format_raw,  &ArchiveLibrary::archive_read_support_filter_gzip},  // gz
};

const ArchiveKind* kindOf(const std::string& name) {
    for (const ArchiveKind& kind : kinds) {
        if (endsWithExtension(name, kind.extension)) return &kind;
    }
    return nullptr;
}

struct ArchiveCloser {
    void operator()(struct archive* handle) const { la.archive_read_free(handle); }
};

// The archive read from its start.
struct Reading {
    std::string path;
    const ArchiveKind* kind = nullptr;
    std::unique_ptr<struct archive, ArchiveCloser> handle;
};

std::string damaged(const Reading& reading) {
    const char* why = la.archive_error_string(reading.handle.get());
    return reading.path + " is a damaged " + reading.kind->name + " (" + (why ? why : "it cannot be read") + ")";
}

std::string tooLarge(const Reading& reading, const std::string& entry) {
    return reading.path + " holds " + entry + ", over 1 MiB: no image is that large";
}

std::optional<std::string> openReading(Reading& reading, const std::string& path) {
    reading.path = path;
    reading.kind = kindOf(path);
    std::string why;
    if (!loadArchiveLibrary(why)) return "cannot open " + path + ": " + why;
    reading.handle.reset(la.archive_read_new());
    if (!reading.kind || !reading.handle) return path + " is not an archive this program reads";
    (la.*reading.kind->format)(reading.handle.get());
    if (reading.kind->filter) (la.*reading.kind->filter)(reading.handle.get());
    if (la.archive_read_open_filename(reading.handle.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) {
        return "cannot open " + path + ": " + std::strerror(la.archive_errno(reading.handle.get()));
    }
    return std::nullopt;
}

// The next entry into `header`: 1 for one, 0 after the last, -1 where the archive is damaged.
// A bare compressed file is damaged when it holds no compressed data: its bytes read as they are.
int nextHeader(Reading& reading, archive_entry*& header) {
    int got = la.archive_read_next_header(reading.handle.get(), &header);
    if (got == ARCHIVE_EOF) return 0;
    if (got != ARCHIVE_OK && got != ARCHIVE_WARN) return -1;
    if (reading.kind->filter && la.archive_filter_count(reading.handle.get()) < 2) {
        la.archive_set_error(reading.handle.get(), EINVAL, "not compressed data");
        return -1;
    }
    return 1;
}

// The entry's path inside the archive; a bare compressed file holds the file its name
// less the compression's ending names.
std::string entryName(const Reading& reading, archive_entry* header) {
    if (reading.kind->filter) {
        std::string name = std::filesystem::path(reading.path).filename().string();
        return name.substr(0, name.size() - std::strlen(reading.kind->extension));
    }
    const char* name = la.archive_entry_pathname_utf8(header);
    if (!name) name = la.archive_entry_pathname(header);
    return name ? name : "";
}

// Unpacks the current entry, its first `room` bytes into `buffer`, and returns its length,
// counted to largestEntry + 1 at most; -1 where its data is damaged.
int64_t unpack(Reading& reading, uint8_t* buffer, size_t room) {
    std::vector<uint8_t> block(1 << 16);
    int64_t length = 0;
    while (length <= largestEntry) {
        la_ssize_t got = la.archive_read_data(reading.handle.get(), block.data(), block.size());
        if (got < 0) return -1;
        if (got == 0) break;
        if (length < static_cast<int64_t>(room)) {
            size_t at = static_cast<size_t>(length);
            std::memcpy(buffer + at, block.data(), std::min(room - at, static_cast<size_t>(got)));
        }
        length += got;
    }
    return length;
}

}  // namespace

bool isArchiveName(const std::string& name) { return kindOf(name) != nullptr; }

ArchiveListing listArchive(const std::string& path) {
    ArchiveListing listing;
    Reading reading;
    if ((listing.fault = openReading(reading, path))) return listing;
    listing.bare = reading.kind->filter != nullptr;
    archive_entry* header = nullptr;
    for (size_t index = 0;; ++index) {
        int got = nextHeader(reading, header);
        if (got == 0) break;
        if (got < 0) {
            listing.fault = damaged(reading);
            break;
        }
        // A bare compressed file says nothing of the kind of file it holds.
        if (!reading.kind->filter && la.archive_entry_filetype(header) != AE_IFREG) continue;
        std::string name = entryName(reading, header);
        bool declaredTooLarge = la.archive_entry_size_is_set(header) && la.archive_entry_size(header) > largestEntry;
        int64_t size = declaredTooLarge ? largestEntry + 1 : unpack(reading, nullptr, 0);
        if (size < 0) listing.fault = damaged(reading);
        if (size > largestEntry) listing.fault = tooLarge(reading, name);
        if (listing.fault) break;
        listing.entries.push_back({name, index, size});
    }
    if (listing.fault) listing.entries.clear();
    return listing;
}

std::optional<std::string> readArchiveEntry(const std::string& path, const ArchiveEntry& entry, uint8_t* buffer,
                                            ImageBytes& image) {
    Reading reading;
    if (std::optional<std::string> fault = openReading(reading, path)) return fault;
    archive_entry* header = nullptr;
    for (size_t index = 0; index <= entry.index; ++index) {
        if (nextHeader(reading, header) <= 0) return damaged(reading);
    }
    int64_t length = unpack(reading, buffer, maxImageSize);
    if (length < 0) return damaged(reading);
    if (length > largestEntry) return tooLarge(reading, entry.name);
    image = {buffer, static_cast<int32_t>(length)};
    return std::nullopt;
}

#else

bool isArchiveName(const std::string&) { return false; }

ArchiveListing listArchive(const std::string& path) {
    return {{}, path + " is an archive, which the page unpacks itself", false};
}

std::optional<std::string> readArchiveEntry(const std::string& path, const ArchiveEntry&, uint8_t*, ImageBytes&) {
    return path + " is an archive, which the page unpacks itself";
}

#endif

bool opensAsArchive(const std::string& name) {
    std::error_code error;
    return isArchiveName(name) && std::filesystem::is_regular_file(name, error);
}

ArchiveImages imagesIn(const std::string& path) {
    ArchiveListing listing = listArchive(path);
    ArchiveImages found{{}, {}, listing.fault.value_or(""), listing.bare};
    for (const ArchiveEntry& entry : listing.entries) {
        if (entry.size > 0 && entry.size <= maxImageSize && cuttleCartTakes(static_cast<int32_t>(entry.size))) {
            found.images.push_back(entry);
        } else {
            found.notes.push_back(path + ": " + entry.name + " skipped: " + std::to_string(entry.size) +
                                  " bytes, not the size of an image");
        }
    }
    if (found.fault.empty() && found.images.empty()) found.fault = path + " holds no image";
    return found;
}
