#include "run/runFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "console/console.h"
#include "platform/platform.h"
#include "run/outputGuards.h"
#include "run/outputNames.h"
#include "run/playlist.h"
#include "run/runReport.h"

namespace {

namespace fs = std::filesystem;

void refuseFileOfRun(const std::string& option, const std::string& name, const Options& options) {
    std::string key = fileKey(name);
    for (const std::string& group : options.groups) {
        bool clash = !options.toStdout && fileKey(outputNameOf(group, options)) == key;
        for (const std::string& image : imageNames(group)) clash = clash || fileKey(image) == key;
        if (clash) fail(Stream::out, "ERROR: --%s %s is also a file of this run; nothing written\n", option.c_str(), name.c_str());
    }
}

// Writes and closes; false, with errno set, when either fails.
bool writeAndClose(std::FILE* file, const std::string& text) {
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    int error = errno;
    bool closed = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
    if (!written) errno = error;
    return written && closed;
}

// Standard output ("-") and special files (a FIFO, /dev/null) are written where they are;
// a regular file, through any links to it, is replaced whole by its finished temporary.
void writeTextFile(const std::string& name, const std::string& text) {
    if (name == "-" || isSpecialFile(name)) {
        std::FILE* file = name == "-" ? stdout : std::fopen(name.c_str(), "wb");
        if (!file || !writeAndClose(file, text)) {
            failWithReason(name.c_str(), errno, Stream::out, "ERROR: unable to write %s\n", name.c_str());
        }
        return;
    }
    std::error_code error;
    fs::path target = fs::weakly_canonical(name, error);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    WholeFile result = writeWholeFile(error ? name : target.string(), bytes, text.size(), true);
    if (result != WholeFile::written) {
        failWithReason(name.c_str(), errno, Stream::out,
                       result == WholeFile::notCreated ? "ERROR: unable to create %s\n" : "ERROR: unable to write %s\n",
                       name.c_str());
    }
}

}  // namespace

void refuseClashingRunFiles(const Options& options) {
    if (options.reportName == "-" && options.toStdout) {
        fail(Stream::out, "ERROR: --report - needs standard output, which the audio takes; nothing written\n");
    }
    if (!options.playlistName.empty()) refuseFileOfRun("playlist", options.playlistName, options);
    if (!options.reportName.empty() && options.reportName != "-") {
        refuseFileOfRun("report", options.reportName, options);
        if (fileKey(options.reportName) == fileKey(options.playlistName)) {
            fail(Stream::out, "ERROR: --report and --playlist both name %s; nothing written\n", options.reportName.c_str());
        }
    }
}

void writeRunFiles(const Options& options, const std::vector<GroupRecord>& records) {
    int sampleRate = options.outputRate;  // the rate the samples counted are drawn at
    if (!options.playlistName.empty()) writeTextFile(options.playlistName, playlistText(records, options.playlistName, sampleRate));
    if (!options.reportName.empty()) writeTextFile(options.reportName, reportText(options, records));
}
