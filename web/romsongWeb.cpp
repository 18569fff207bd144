// The web build's entry points: the page runs the converter by its command line, exactly
// as a shell would, hands the verifier the samples of a recording it decoded itself, and
// reads the program's own tables for its menus. One instance serves every call.
// This is the only file of the web build that includes project headers.
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "image/schemeTable.h"
#include "image/schemes.h"
#include "run/run.h"
#include "verify/jsonReport.h"
#include "verify/recordingDecoder.h"
#include "verify/textReport.h"

namespace {

// A run that ends early (an error, the usage text) unwinds back here, so the page gets its
// exit status and can still read what was printed and written.
struct ProcessEnded {
    int status;
};

[[noreturn]] void throwEnd(int status) { throw ProcessEnded{status}; }

// What the last call handed the page; valid until the next call.
std::string answer;

std::string sizeList(bool (*takes)(int32_t)) {
    std::string list;
    for (int32_t size = 1; size <= 65536; ++size) {
        if (takes(size)) list += (list.empty() ? "" : ", ") + std::to_string(size);
    }
    return "[" + list + "]";
}

bool cuttleCartTakes(int32_t size) { return defaultSchemeOf(size).has_value() || isNativeLoadImage(size); }

}  // namespace

// The program's main also gives closed standard descriptors /dev/null; in the page they are
// always open, on the console the page reads.
int main(int argc, char** argv) {
    setProcessEnd(throwEnd);
    try {
        return runConversion(argc, argv);
    } catch (const ProcessEnded& end) {
        return end.status;
    }
}

// Checks a recording of `frames` interleaved frames as romsong --verify checks a sound
// file: prints the same report as it reads and returns the one romsong --verify --json
// writes.
extern "C" const char* checkRecording(const char* name, const float* samples, size_t frames, int channels,
                                      double sampleRate) {
    size_t given = 0;
    SampleSource source{sampleRate, channels, [&](float* interleaved, size_t wanted) {
                            size_t count = std::min(wanted, frames - given);
                            std::copy_n(samples + given * channels, count * channels, interleaved);
                            given += count;
                            return count;
                        }};
    RecordingReport report;
    report.name = name;
    JsonWriter json;
    jsonDocumentStart(json);
    Verdict verdict;
    bool started = false;
    // The file's head line and JSON head come with its first load, when the channel read is known.
    auto start = [&](const RecordingReport& known) {
        if (started) return;
        started = true;
        std::fputs(headLine(known).c_str(), stdout);
        jsonFileStart(json, known);
    };
    decodeSource(source, Channel::automatic, false, report, [&](const RecordingReport& known, LoadRecord& load, bool fileEnded) {
        start(known);
        int index = static_cast<int>(verdict.loads);
        std::fputs(loadText(known, load, index, linePerLoad, nullptr).c_str(), stdout);
        jsonLoad(json, known, load, diagnoseLoad(known, load, index, fileEnded), nullptr);
        addLoad(verdict, known, load, fileEnded);
    });
    start(report);
    std::fputs(endText(report, verdict, false, linePerLoad).c_str(), stdout);
    std::fflush(stdout);
    jsonFileEnd(json, report, verdict, false);
    Totals totals;
    countFile(totals, fileFailure(report, verdict, false).failure, isMarginal(verdict));
    jsonDocumentEnd(json, totals);
    answer = std::move(json.text);
    return answer.c_str();
}

// The scheme table's names and sizes, and the image sizes each device takes, as JSON.
extern "C" const char* programTables() {
    std::string schemes;
    for (const Scheme& scheme : schemeTable) {
        schemes += (schemes.empty() ? "" : ", ") + std::string("{\"name\": \"") + std::string(scheme.name) +
                   "\", \"size\": " + std::to_string(scheme.fileSize) + "}";
    }
    answer = "{\"schemes\": [" + schemes + "], \"cuttleCartSizes\": " + sizeList(cuttleCartTakes) +
             ", \"superchargerSizes\": " + sizeList(superchargerTakes) + "}";
    return answer.c_str();
}
