#include "run/runFiles.h"

#include <cerrno>

#include "console/console.h"
#include "platform/platform.h"
#include "run/playlist.h"
#include "run/reportJson.h"

namespace {

struct RunFile {
    const char* option;
    const std::string& name;
};

// Played, the groups write no file: only their images are the run's.
void refuseRunFile(const RunFile& file, const std::vector<GroupPlan>& plans, bool outputsWritten) {
    const char* name = file.name.c_str();
    OutputPlace place = placeOutput(file.name);
    if (int error = unreachableError(place)) failWithReason(name, error, Stream::out, "ERROR: unable to create %s\n", name);
    if (place.placement == Placement::standardOutput && standardOutputDescriptor() < 0) {
        failWithReason(name, EBADF, Stream::out, "ERROR: unable to create %s\n", name);
    }
    for (const GroupPlan& plan : plans) {
        bool clash = outputsWritten && sameFile(place, plan.place);
        for (const std::string& image : filesRead(plan)) clash = clash || writesOver(place, fileKey(image));
        if (clash) fail(Stream::out, "ERROR: --%s %s is also a file of this run; nothing written\n", file.option, name);
    }
}

void writeTextFile(const std::string& name, const std::string& text) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    WholeFile result = writePlacedFile(placeOutput(name), bytes, text.size(), true);
    if (result != WholeFile::written) {
        failWithReason(name.c_str(), errno, Stream::out,
                       result == WholeFile::notCreated ? "ERROR: unable to create %s\n" : "ERROR: unable to write %s\n",
                       name.c_str());
    }
}

}  // namespace

bool wantsImageRecords(const Options& options) { return !options.playlistName.empty() || !options.reportName.empty(); }

void refuseClashingRunFiles(const Options& options, const std::vector<GroupPlan>& plans, bool reportInMemory) {
    bool reportFile = !options.reportName.empty() && !reportInMemory;
    if (reportFile && options.reportName == "-" && options.toStdout) {
        fail(Stream::out, "ERROR: --report - needs standard output, which the audio takes; nothing written\n");
    }
    if (!options.playlistName.empty()) refuseRunFile({"playlist", options.playlistName}, plans, !options.play);
    if (reportFile) {
        refuseRunFile({"report", options.reportName}, plans, !options.play);
        if (!options.playlistName.empty() && sameFile(placeOutput(options.reportName), placeOutput(options.playlistName))) {
            fail(Stream::out, "ERROR: --report and --playlist both name %s; nothing written\n", options.reportName.c_str());
        }
    }
}

void writeRunFiles(const Options& options, const std::vector<GroupRecord>& records, std::string* reportMemory) {
    int sampleRate = options.outputRate;  // the rate the samples counted are drawn at
    if (!options.playlistName.empty()) writeTextFile(options.playlistName, playlistText(records, options.playlistName, sampleRate));
    if (reportMemory) {
        *reportMemory = options.reportName.empty() ? std::string() : reportText(options, records);
    } else if (!options.reportName.empty()) {
        writeTextFile(options.reportName, reportText(options, records));
    }
}
