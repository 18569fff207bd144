// Archives made by the tests, written through libarchive: entries named and filled as a
// test wants them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../testSupport.h"

// An entry's path inside the archive and its bytes; a path ending in '/' is a folder.
using Entry = std::pair<std::string, Bytes>;

enum class ArchiveForm { zip, sevenZip, gzip };  // gzip: one entry, a bare compressed file

void writeArchive(const std::filesystem::path& path, ArchiveForm form, const std::vector<Entry>& entries);
