/*
 * Numbers reads and outputs in the order they are noted and maps each identity to its number, so a
 * later place can be matched by key.
 */
#include "platform/fileKeys.h"

namespace {

std::optional<size_t> lookUp(const std::map<std::string, size_t>& noted, const OutputPlace& place) {
    if (place.shared) return std::nullopt;
    auto found = noted.find(place.key);
    if (found == noted.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// emplace leaves an existing key alone, so a file read twice keeps its first number while the
// count still advances.
void noteRead(FileKeys& keys, const std::string& path) { keys.read.emplace(fileKey(path), keys.reads++); }

void noteWritten(FileKeys& keys, const OutputPlace& place) {
    if (!place.shared) keys.written.emplace(place.key, keys.writes);
    ++keys.writes;
}

std::optional<size_t> readWrittenOver(const FileKeys& keys, const OutputPlace& place) { return lookUp(keys.read, place); }

std::optional<size_t> firstWriterOf(const FileKeys& keys, const OutputPlace& place) { return lookUp(keys.written, place); }
