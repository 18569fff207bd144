#include "verify/verifyCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/json.h"
#include "options/usage.h"
#include "options/verifyOptions.h"
#include "verify/compareImage.h"
#include "verify/decodeImage.h"
#include "verify/fileRun.h"
#include "verify/verifyJson.h"
#include "verify/recordingFile.h"
#include "verify/svgPlot.h"
#include "verify/textReport.h"
#include "verify/verifyOutputs.h"

namespace {

namespace fs = std::filesystem;

// The JSON document goes out as it is written, so that it never stands whole in memory.
void sendJson(JsonWriter& json) {
    std::fwrite(json.text.data(), 1, json.text.size(), stdout);
    json.text.clear();
}

std::string notSentList(const DecodedImage& image) {
    std::string list;
    for (uint8_t pageAndBank : image.notSent) {
        list += formatted("%s%02X (bank %d page %d)", list.empty() ? "" : ", ", pageAndBank, bankOf(pageAndBank),
                          pageOf(pageAndBank));
    }
    return list;
}

std::string imageBase(const RecordingReport& report, const VerifyOptions& options) {
    if (!options.conversion.outName.empty()) return options.conversion.outName;
    fs::path input(report.name);
    return (input.parent_path() / (input.stem().string() + ".bin")).string();
}

// Every file the recording's run would write: its images (each name once) and its plot.
std::vector<std::string> outputsOf(const RecordingReport& report, size_t loads, const VerifyOptions& options) {
    std::vector<std::string> names;
    if (options.decode) names = decodedImageNames(imageBase(report, options), loads);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (!options.plotName.empty()) names.push_back(options.plotName);
    return names;
}

// Writes one image per load; a failed load only with --keep-failed. Returns false when
// one could not be written. Loads that share a name (standard output, a device) are
// written there together.
bool writeImages(const RecordingReport& report, const std::vector<LoadRecord>& loads, const VerifyOptions& options) {
    std::vector<std::string> names = decodedImageNames(imageBase(report, options), loads.size());
    bool allWritten = true;
    std::vector<uint8_t> together;
    for (size_t i = 0; i < loads.size(); ++i) {
        const LoadRecord& load = loads[i];
        bool failed = !loadVerified(load);
        bool last = i + 1 == names.size() || names[i + 1] != names[i];
        if (failed && !options.keepFailed) {
            say("load %zu: not verified, no image written (--keep-failed writes it)\n", i + 1);
        } else {
            DecodedImage image = imageOf(load);
            together.insert(together.end(), image.bytes.begin(), image.bytes.end());
            say("load %zu -> %s: %zu-byte %s\n", i + 1, names[i].c_str(), image.bytes.size(),
                image.loadImage ? "load image" : "cartridge image");
            if (!image.notSent.empty()) say("  pages not sent, filled with %02X: %s\n", blankFill, notSentList(image).c_str());
            if (failed) {
                std::string wrong = wrongPageList(load);
                if (!wrong.empty()) say("  pages with a wrong checksum: %s\n", wrong.c_str());
                std::string harder = harderReadingList(load);
                if (!harder.empty()) say("  read only by a harder reading than the device's: %s\n", harder.c_str());
                if (load.cutShort) say("  cut short: %zu of %d pages\n", load.pages.size(), load.pagesExpected);
            }
        }
        if (last && !together.empty()) {
            std::string problem = writeOutputFile(names[i], together, !options.conversion.outName.empty());
            together.clear();
            if (!problem.empty()) {
                sayError("romsong: cannot write %s: %s\n", names[i].c_str(), problem.c_str());
                allWritten = false;
            }
        }
    }
    return allWritten;
}

void writePlot(RecordingReport& report, std::vector<LoadRecord>& loads, const std::string& name, int& status) {
    report.loads = std::move(loads);
    std::string plot = svgPlot(report);
    std::string why = writeOutputFile(name, std::vector<uint8_t>(plot.begin(), plot.end()), true);
    if (!why.empty()) {
        sayError("romsong: cannot write %s: %s\n", name.c_str(), why.c_str());
        status = unreadable;
    }
    loads = std::move(report.loads);
}

// A recording read, with the loads its images and plot are made from.
struct ReadRecording {
    RecordingReport report;
    std::vector<LoadRecord> loads;
};

// Writes the images and plots of every recording once all are read, so that two
// recordings whose images would take one name (a.wav and a.raw both giving a.bin) are
// refused before either is written. Returns the run's status after the writing.
int writeOutputs(std::vector<ReadRecording>& recordings, const VerifyOptions& options, int status) {
    std::vector<std::string> outputs;
    for (const ReadRecording& read : recordings) {
        std::vector<std::string> names = outputsOf(read.report, read.loads.size(), options);
        outputs.insert(outputs.end(), names.begin(), names.end());
    }
    if (std::string clash = outputClash(outputs, options.files, options.images); !clash.empty()) {
        sayError("romsong: %s; nothing written\n", clash.c_str());
        return unreadable;
    }
    for (ReadRecording& read : recordings) {
        if (options.decode && !writeImages(read.report, read.loads, options)) status = unreadable;
        if (!options.plotName.empty()) writePlot(read.report, read.loads, options.plotName, status);
    }
    return status;
}

// Tells the end a command line comes to, on the console chosen for the run: the text asked
// for, or why the command line is wrong.
int tellEnd(const VerifyOptionsEnd& end) {
    if (end.answer != VerifyOptionsEnd::Answer::none) {
        end.answer == VerifyOptionsEnd::Answer::help ? printHelp() : printVersion();
        return textArrived() ? allVerified : unreadable;
    }
    if (!end.problem.empty()) sayError("romsong: %s\n%s", end.problem.c_str(), verifyUsage().c_str());
    // A letter the converter refuses is told as the converter tells it.
    if (end.refusal) {
        say("%s", end.refusal->message.c_str());
        sayError("romsong: %s\n", end.refusal->hint.c_str());
    }
    return unreadable;
}

// Whether the run can begin: the outputs asked for have somewhere to go and the images to
// compare with convert; if not, says why.
bool readyToRead(const VerifyOptions& options, bool plotOnStdout, bool dataOnStdout, std::vector<SentLoad>& sent) {
    if (dataOnStdout && options.json) {
        sayError("romsong: --json and the %s both need standard output; nothing written\n", plotOnStdout ? "plot" : "image");
        return false;
    }
    // A named output that cannot be made is told before the recordings are read.
    for (const std::string& name : {options.decode ? options.conversion.outName : "", options.plotName}) {
        if (std::string why = name.empty() ? "" : unreachableOutput(name); !why.empty()) {
            sayError("romsong: cannot write %s: %s; nothing read\n", name.c_str(), why.c_str());
            return false;
        }
    }
    std::string problem;
    sent = sentLoadsOf(options.images, options.conversion, problem);
    if (!problem.empty()) sayError("romsong: %s\n", problem.c_str());
    return problem.empty();
}

// Reads and reports every file, writes what it made of them, and sums them up. Returns the
// run's status.
int verifyFiles(const VerifyOptions& options, const std::vector<SentLoad>& sent) {
    JsonWriter json;
    if (options.json) jsonDocumentStart(json);
    Totals totals;
    int status = allVerified;
    std::vector<ReadRecording> toWrite;  // with --decode or --plot
    FileReporting reporting{options.conversion.detail, !options.json, options.json ? &json : nullptr, sendJson,
                            options.strict, &sent, options.decode || !options.plotName.empty(), options.decode};
    for (const std::string& name : options.files) {
        FileRun file{reporting, {}, {}, false, {}, {}};
        readRecording(name, {options.channel, true}, file.report, file.sink());
        status = std::max<int>(status, file.finish(totals));
        if (file.report.error.empty() && reporting.keepLoads) toWrite.push_back({std::move(file.report), std::move(file.kept)});
    }
    status = writeOutputs(toWrite, options, status);
    if (options.json) {
        jsonDocumentEnd(json, totals);
        sendJson(json);
    } else if (totals.files > 1) {
        say("%s", totalLine(totals).c_str());
    }
    return status;
}

}  // namespace

int runVerifyCommand(int argc, char** argv) {
    VerifyCommandLine line = parseVerifyOptions(argc, argv);
    const VerifyOptions& options = line.options;
    // A plot or an image on standard output takes it as the audio of a conversion does: the
    // console goes to standard error, from the letters' lines on. With --json the document
    // alone goes to standard output.
    bool plotOnStdout = !options.plotName.empty() && isStandardOutput(options.plotName);
    bool dataOnStdout = plotOnStdout || (options.decode && !options.conversion.outName.empty() &&
                                         isStandardOutput(options.conversion.outName));
    if (options.json || dataOnStdout) moveConsoleToErrorStream();
    say("%s", options.letterLines.c_str());
    if (line.end) return tellEnd(*line.end);
    std::vector<SentLoad> sent;
    if (!readyToRead(options, plotOnStdout, dataOnStdout, sent)) return unreadable;
    int status = verifyFiles(options, sent);
    if (std::string lost = standardOutputLoss(); !lost.empty()) {
        sayError("romsong: standard output: %s\n", lost.c_str());
        status = std::max<int>(status, notVerified);
    }
    return status;
}
