/*
 * Guards and writes the two text files of a run, in two calls that lie far apart.
 * refuseClashingRunFiles comes before the first group, while nothing has been written or played,
 * and resolves each name with placeOutput to compare it with the run's images and outputs.
 * writeRunFiles comes once the groups are done or the run is stopped, and resolves the names again
 * as it writes. A report held in memory skips the checks, as it takes no place.
 */
#include "run/runFiles.h"

#include <cerrno>

#include "console/console.h"
#include "platform/platform.h"
#include "run/playlist.h"
#include "run/runReport.h"

namespace {

// Made only as a temporary for one call: the name is a reference into the options, and the
// option's word comes without the "--" that the message adds.
struct RunFile {
    const char* option;
    const std::string& name;
};

// Played, the groups write no file: only their images are the run's.
void refuseRunFile(const RunFile& file, const OutputPlace& place, const FileKeys& keys, bool outputsWritten) {
    const char* name = file.name.c_str();
    if (int error = unreachableError(place)) failWithReason(name, error, Stream::out, "ERROR: unable to create %s\n", name);
    // No system call has failed here to set errno, so the reason for a closed standard output is
    // given as EBADF directly.
    if (place.placement == Placement::standardOutput && standardOutputDescriptor() < 0) {
        failWithReason(name, EBADF, Stream::out, "ERROR: unable to create %s\n", name);
    }
    if ((outputsWritten && firstWriterOf(keys, place)) || readWrittenOver(keys, place)) {
        fail(Stream::out, "ERROR: --%s %s is also a file of this run; nothing written\n", file.option, name);
    }
}

void writeTextFile(const std::string& name, const std::string& text) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    WholeFile result = writePlacedFile(placeOutput(name), bytes, text.size(), true);
    if (result != WholeFile::written) {
        // The reason shown is read from errno, so no call that may change it belongs between the
        // write and this line.
        failWithReason(name.c_str(), errno, Stream::out,
                       result == WholeFile::notCreated ? "ERROR: unable to create %s\n" : "ERROR: unable to write %s\n",
                       name.c_str());
    }
}

}  // namespace

bool wantsImageRecords(const Options& options) { return !options.playlistName.empty() || !options.reportName.empty(); }

void refuseClashingRunFiles(const Options& options, const FileKeys& keys, bool reportInMemory) {
    bool reportFile = !options.reportName.empty() && !reportInMemory;
    // Tested ahead of the placing below, so that this clash gets its own message rather than the
    // general one of refuseRunFile.
    if (reportFile && options.reportName == "-" && options.toStdout) {
        fail(Stream::out, "ERROR: --report - needs standard output, which the audio takes; nothing written\n");
    }
    bool playlist = !options.playlistName.empty();
    // Without a playlist this place stays empty and means nothing; each use of it is guarded by
    // `playlist`.
    OutputPlace playlistPlace = playlist ? placeOutput(options.playlistName) : OutputPlace{};
    if (playlist) refuseRunFile({"playlist", options.playlistName}, playlistPlace, keys, !options.play);
    if (reportFile) {
        OutputPlace reportPlace = placeOutput(options.reportName);
        refuseRunFile({"report", options.reportName}, reportPlace, keys, !options.play);
        if (playlist && sameFile(reportPlace, playlistPlace)) {
            fail(Stream::out, "ERROR: --report and --playlist both name %s; nothing written\n", options.reportName.c_str());
        }
    }
}

void writeRunFiles(const Options& options, const std::vector<GroupRecord>& records, std::string* reportMemory) {
    int sampleRate = options.outputRate;  // the rate the samples counted are drawn at
    if (!options.playlistName.empty()) writeTextFile(options.playlistName, playlistText(records, options.playlistName, sampleRate));
    // Assigned in both cases, so that text left from an earlier run does not remain when this one
    // asks for no report.
    if (reportMemory) {
        *reportMemory = options.reportName.empty() ? std::string() : runReportJson(options, records);
    } else if (!options.reportName.empty()) {
        writeTextFile(options.reportName, runReportJson(options, records));
    }
}
