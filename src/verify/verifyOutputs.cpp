/*
 * Turns the names a run writes to into places, checks those places against each other and against
 * the files read, and does the writing. Each name goes through placeOutput, and the placement it
 * yields decides what follows. Failures come back as text, an empty string meaning none.
 */
#include "verify/verifyOutputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/fileKeys.h"
#include "platform/platform.h"
#include "console/console.h"

std::vector<std::string> decodedImageNames(const std::string& base, size_t count) {
    std::vector<std::string> names(count, base);
    // The list already holds the base name throughout, so returning here gives every image that
    // same name.
    if (count < 2 || placeOutput(base).placement != Placement::throughTemporary) return names;
    std::filesystem::path path(base);
    for (size_t i = 0; i < count; ++i) {
        // For "out/game.bin" the first pass gives "game-1.bin", and the next line restores the
        // folder.
        std::string numbered = path.stem().string() + formatted("-%zu", i + 1) + path.extension().string();
        names[i] = (path.parent_path() / numbered).string();
    }
    return names;
}

bool isStandardOutput(const std::string& name) { return placeOutput(name).placement == Placement::standardOutput; }

std::string outputClash(const std::vector<std::string>& outputs, const std::vector<std::string>& recordings,
                        const std::vector<std::string>& images) {
    if (outputs.empty()) return "";
    FileKeys keys;
    for (const std::string& name : recordings) noteRead(keys, name);
    for (const std::string& name : images) noteRead(keys, name);
    std::vector<OutputPlace> places;
    FolderPaths folders;
    // Every output is noted before any is judged, so the loop below compares against the full set.
    for (const std::string& name : outputs) noteWritten(keys, places.emplace_back(placeOutput(name, folders)));
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string& name = outputs[i];
        const OutputPlace& place = places[i];
        if (place.placement == Placement::folder) return name + " is a folder";
        if (std::optional<size_t> read = readWrittenOver(keys, place)) {
            // Recordings were noted before images: with two recordings, indices 0 and 1 are
            // recordings and 2 is the first image.
            return name + (*read < recordings.size() ? " is also a recording this run reads" : " is also an image this run compares with");
        }
        std::optional<size_t> first = firstWriterOf(keys, place);
        // An output also finds itself, so only an earlier index is a clash.
        if (first && *first < i) return name + " is also another output of this run";
    }
    return "";
}

std::string unreachableOutput(const std::string& name) {
    int error = unreachableError(placeOutput(name));
    return error ? std::strerror(error) : "";
}

std::string writeOutputFile(const std::string& name, const std::vector<uint8_t>& bytes, bool replace) {
    if (writePlacedFile(placeOutput(name), bytes.data(), bytes.size(), replace) == WholeFile::written) return "";
    return errno == EEXIST ? "exists; not replaced (name the output with -o)" : std::strerror(errno);
}

std::string standardOutputLoss() {
    if (standardOutputDescriptor() < 0) return std::strerror(errno);
    // The flush comes first so that buffered text is tried too; ferror catches an earlier failure,
    // with EIO standing in when errno is zero.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return std::strerror(errno ? errno : EIO);
    return "";
}
