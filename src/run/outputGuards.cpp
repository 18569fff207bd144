#include "run/outputGuards.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "console/console.h"
#include "run/outputNames.h"

namespace {

namespace fs = std::filesystem;

// A path's identity for comparison, whether the file exists yet or not.
std::string fileKey(const std::string& path) {
    std::error_code error;
    fs::path key = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : key.string();
}

bool isImageOfRun(const std::string& output, const Options& options) {
    std::error_code error;
    for (const std::string& group : options.groups) {
        for (const std::string& image : imageNames(group)) {
            if (fs::equivalent(output, image, error)) return true;
        }
    }
    return false;
}

}  // namespace

void refuseOverwritingImages(const Options& options) {
    if (options.toStdout) return;
    std::set<std::string> imageKeys;
    for (const std::string& group : options.groups) {
        for (const std::string& name : imageNames(group)) imageKeys.insert(fileKey(name));
    }
    for (const std::string& group : options.groups) {
        std::string output = outputNameOf(group, options);
        bool clash = imageKeys.count(fileKey(output)) > 0;
        // Another path can reach the same file only through a hard link.
        std::error_code error;
        if (!clash && fs::is_regular_file(output, error) && fs::hard_link_count(output, error) > 1) {
            clash = isImageOfRun(output, options);
        }
        if (clash) fail(Stream::out, "ERROR: output file %s is also an image of this run; nothing written\n", output.c_str());
    }
}

void confirmManyFiles(const Options& options) {
    if (options.groups.size() <= 4 || options.assumeYes) return;
    sayError("Warning! %zu .wav files will be created, Continue? (Y/N)", options.groups.size());
    std::fflush(errorOut);
    int answer = std::getchar();
    if (answer != 'y' && answer != 'Y') endProcess(1);
}

