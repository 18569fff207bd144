// The files one run reads and the outputs it writes, by their identity, for the checks
// that no output is written over a file the run reads or over another of its outputs.
// Each file's identity is found once, and each check is a look-up, not a scan, however
// many files the run has; the callers say in their own words what a clash means.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "platform/platform.h"

struct FileKeys {
    std::map<std::string, size_t> read;     // a read file's identity -> the first read noted with it, from 0
    size_t reads = 0;                       // reads noted
    std::map<std::string, size_t> written;  // an output's identity -> the first output noted with it, from 0
    size_t writes = 0;                      // outputs noted, a shared device's included
};

void noteRead(FileKeys& keys, const std::string& path);
// A shared device (/dev/null, a terminal) is counted but is no file another output can be.
void noteWritten(FileKeys& keys, const OutputPlace& place);
// The first file read, by its place among those noted, that writing `place` writes over.
std::optional<size_t> readWrittenOver(const FileKeys& keys, const OutputPlace& place);
// The first output noted, by its place among those noted, that is the same file as `place`.
std::optional<size_t> firstWriterOf(const FileKeys& keys, const OutputPlace& place);
