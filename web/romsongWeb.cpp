// The web build's entry points: the page runs the converter by its command line, exactly
// as a shell would, and hands the verifier the samples of a recording it decoded itself.
// This is the only file of the web build that includes project headers.
#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "run/run.h"
#include "verify/recordingDecoder.h"
#include "verify/textReport.h"

namespace {

// A run that ends early (an error, the usage text) unwinds back here, so the page gets its
// exit status and can still read what was printed and written.
struct ProcessEnded {
    int status;
};

[[noreturn]] void throwEnd(int status) { throw ProcessEnded{status}; }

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
// file: prints the same report and returns 0 when it verified, 1 when not.
extern "C" int checkRecording(const char* name, const float* samples, size_t frames, int channels,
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
    decodeSource(source, Channel::automatic, false, report);
    std::fputs(textReport(report).c_str(), stdout);
    return verified(report) ? 0 : 1;
}
