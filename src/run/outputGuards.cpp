#include "run/outputGuards.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "console/console.h"
#include "platform/platform.h"
#include "run/outputNames.h"

namespace {

namespace fs = std::filesystem;

std::string keyOf(FileId id) { return "file " + std::to_string(id.device) + ":" + std::to_string(id.inode); }

}  // namespace

std::string fileKey(const std::string& path) {
    if (std::optional<FileId> id = fileIdOf(path)) return keyOf(*id);
    std::error_code error;
    fs::path key = fs::weakly_canonical(fs::absolute(path, error), error);
    return "path " + (error ? path : key.string());
}

namespace {

[[noreturn]] void refuseImageAsOutput(const std::string& output) {
    fail(Stream::out, "ERROR: output file %s is also an image of this run; nothing written\n", output.c_str());
}

}  // namespace

void refuseGroupsWithoutImages(const Options& options) {
    for (const std::string& group : options.groups) {
        if (imageNames(group).empty()) fail(Stream::out, "ERROR: load group '%s' names no image\n", group.c_str());
    }
}

void refuseOverwritingImages(const Options& options) {
    std::set<std::string> imageKeys;
    for (const std::string& group : options.groups) {
        for (const std::string& name : imageNames(group)) imageKeys.insert(fileKey(name));
    }
    if (options.toStdout) {
        std::optional<FileId> out = fileIdOfDescriptor(1);
        if (out && imageKeys.count(keyOf(*out))) refuseImageAsOutput(shownOutputName(options.groups.front(), options));
        return;
    }
    for (const std::string& group : options.groups) {
        std::string output = outputNameOf(group, options);
        if (imageKeys.count(fileKey(output))) refuseImageAsOutput(output);
    }
}

void refuseSharedOutputs(const Options& options) {
    std::map<std::string, const std::string*> writers;  // output key -> the group that writes it
    for (const std::string& group : options.groups) {
        std::string output = outputNameOf(group, options);
        auto [first, added] = writers.emplace(fileKey(output), &group);
        if (!added) {
            fail(Stream::out, "ERROR: %s and %s would both write %s; nothing written\n", first->second->c_str(),
                 group.c_str(), output.c_str());
        }
    }
}

void confirmManyFiles(const Options& options) {
    if (options.groups.size() <= 4 || options.assumeYes) return;
    sayError("Warning! %zu .wav files will be created, Continue? (Y/N)", options.groups.size());
    int answer = std::getchar();
    if (answer != 'y' && answer != 'Y') endProcess(1);
}
