// The web build's entry points: the page runs the converter by its command line, exactly
// as a shell would, hands the verifier the samples of a recording it decoded itself, and
// reads the program's own tables for its menus. One instance serves every call.
// This is the only file of the web build that includes project headers.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "image/schemeTable.h"
#include "image/schemes.h"
#include "options/parseOptions.h"
#include "recording/pcmSamples.h"
#include "run/run.h"
#include "verify/fileRun.h"
#include "verify/verifyJson.h"
#include "decode/recordingDecoder.h"
#include "decode/signalEnd.h"
#include "verify/verdict.h"

namespace {

// A run that ends early (an error, the usage text) unwinds back here, so the page gets its
// exit status and can still read what was printed and written.
struct ProcessEnded {
    int status;
};

[[noreturn]] void throwEnd(int status) { throw ProcessEnded{status}; }

// What the last call handed the page; valid until the next call.
std::string answer;
RunMemory run;  // of a conversion

void sizeList(JsonWriter& json, bool (*takes)(int32_t)) {
    json.beginArray();
    for (int32_t size = 1; size <= 65536; ++size) {
        if (takes(size)) json.integer(size);
    }
    json.endArray();
}

void failureWords(JsonWriter& json) {
    json.beginObject();
    for (size_t kind = 0; kind < failureCount; ++kind) {
        const PlainWords& words = plainWords(static_cast<Failure>(kind));
        if (!words.what) continue;
        json.key(failureKind(static_cast<Failure>(kind))).beginArray();
        json.string(words.what);
        json.beginArray();
        for (const char* line : words.tries) {
            if (line) json.string(line);
        }
        json.endArray();
        json.endArray();
    }
    json.endObject();
}

}  // namespace

// The program's main also gives closed standard descriptors /dev/null; in the page they are
// always open, on the console the page reads. The audio and the report are held in memory,
// not written to the page's file system, whose files grow by copying and whose every look-up
// of a name costs more than the report itself.
int main(int argc, char** argv) {
    // One instance serves every run: each starts on the page's own console, wherever the
    // run before it moved it.
    setConsoleStreams(stdout, stderr);
    setProcessEnd(throwEnd);
    run.audio.clear();
    run.report.clear();
    try {
        return convertGroups(parseOptions(argc, argv), &run);
    } catch (const ProcessEnded& end) {
        return end.status;
    }
}

// The audio file the last run made: its bytes and their count, empty when it made none.
extern "C" const uint8_t* outputBytes() { return run.audio.data(); }
extern "C" size_t outputSize() { return run.audio.size(); }
// The last run's report, as --report writes it; empty when it asked for none or ended early.
extern "C" const char* runReport() { return run.report.c_str(); }

namespace {

// How the page hands over a recording's samples: the floats the browser decoded, or a
// WAV's own little-endian PCM, so that a long WAV is never held as floats as well; numbered
// as PcmForm is.
PcmForm formOf(int encoding) { return static_cast<PcmForm>(encoding); }

// Every channel tried, as --verify tries them, and the bytes kept for comparing.
constexpr DecodeConfig webDecoding{Channel::automatic, true};

// A recording being checked as romsong --verify checks a sound file: the same report
// printed as it is read, and the one romsong --verify --json writes.
struct Check {
    JsonWriter json;
    FileRun file{{linePerLoad, true, &json}, {}, {}, false, {}, {}};
    LoadSink sink = file.sink();

    explicit Check(const char* name) {
        jsonDocumentStart(json);
        file.report.name = name;
    }
    Check(const Check&) = delete;  // the sink and the reporting point into it
};

// The input the page listens to, checked as a whole recording of the same samples is, a
// piece at a time as they arrive.
struct Hearing {
    Check check;
    RecordingDecoding decoding;
    struct Ended {
        int pageCount;
        int pagesRight;
        Failure failure;  // none when it verified
    };
    std::vector<Ended> ended;  // each load ended
    uint64_t quietFrames = 0;  // in a row, once a load has begun
    std::array<uint8_t, headerRecordSize> firstHeader{};  // of the first load ended
    bool repeated = false;     // the first load came again

    Hearing(const char* name, double sampleRate) : check(name) {
        decoding = startDecoding(sampleRate, 1, webDecoding, check.file.report);
    }
};

int pagesRight(const LoadRecord& load) {
    return static_cast<int>(std::count_if(load.pages.begin(), load.pages.end(), [](const PageRecord& page) { return page.checksumRight; }));
}

// The verdict printed, and the whole document handed to the page.
const char* finish(Check& check) {
    Totals totals;
    check.file.finish(totals);
    flushConsole();
    jsonDocumentEnd(check.json, totals);
    answer = std::move(check.json.text);
    return answer.c_str();
}

// What is being heard, while the page listens.
std::unique_ptr<Hearing> listening;

void loadProgress(JsonWriter& json, int pageCount, int right, bool ended, Failure failure) {
    json.beginObject();
    json.key("pageCount").integer(pageCount);
    json.key("pagesRight").integer(right);
    json.key("ended").boolean(ended);
    json.key("failure");
    if (failure == Failure::none) {
        json.null();
    } else {
        json.string(failureKind(failure));
    }
    json.endObject();
}

// What listenFeed returns: the loads ended, then `now`, the one being read, when there is one.
std::string progressJson(const Hearing& hearing, const LoadRecord* now, float peak, bool stopped) {
    JsonWriter json;
    json.beginObject();
    json.key("loads").beginArray();
    for (const Hearing::Ended& each : hearing.ended) loadProgress(json, each.pageCount, each.pagesRight, true, each.failure);
    if (now) loadProgress(json, now->pagesExpected, pagesRight(*now), false, Failure::none);
    json.endArray();
    json.key("peak").number(peak, 4);
    json.key("stopped").boolean(stopped);
    json.endObject();
    return std::move(json.text);
}

}  // namespace

// Checks a recording of `frames` interleaved frames of samples in `encoding` as romsong
// --verify checks a sound file: prints the same report as it reads and returns the one
// romsong --verify --json writes.
extern "C" const char* checkRecording(const char* name, const uint8_t* samples, size_t frames, int channels,
                                      double sampleRate, int encoding) {
    Check check(name);
    const size_t frameBytes = pcmWidth(formOf(encoding)) * static_cast<size_t>(channels);
    size_t at = 0;  // frames handed on so far
    SampleSource source{sampleRate, channels, [&](float* to, size_t most) {
        size_t count = std::min(most, frames - at);
        pcmToFloats(samples + at * frameBytes, to, count * static_cast<size_t>(channels), formOf(encoding));
        at += count;
        return count;
    }};
    decodeSource(source, webDecoding, check.file.report, check.sink);
    return finish(check);
}

// Listening: the input's mono samples, checked as they arrive, piece by piece, as
// checkRecording checks a recording of the same samples, in memory that does not grow
// with its length.
extern "C" void listenStart(const char* name, double sampleRate) {
    listening = std::make_unique<Hearing>(name, sampleRate);
    Hearing& hearing = *listening;
    hearing.check.sink = [&hearing](const RecordingReport& known, LoadRecord& load, bool fileEnded) {
        // The first load again, header record and all: a player set to repeat plays the group
        // once more. What was heard before it is the group; the repeat is no load of it.
        hearing.repeated = hearing.repeated || (!hearing.ended.empty() && load.header == hearing.firstHeader);
        if (hearing.repeated) return;
        if (hearing.ended.empty()) hearing.firstHeader = load.header;
        Hearing::Ended ended{load.pagesExpected, pagesRight(load), Failure::none};
        ended.failure = hearing.check.file.take(known, load, fileEnded).failure;
        hearing.ended.push_back(ended);
    };
}

// Reads `count` more samples and prints the report of each load that ended in them.
// Returns what has arrived so far, as JSON: {"loads": [{"pageCount", "pagesRight",
// "ended", "failure"}], "peak", "stopped"}, the last load being the one read now when it
// has not ended, "failure" the failure kind of an ended load or null when it verified;
// "peak": the block's loudest sample;
// "stopped": the reading has ended, as --listen's does: the signal ended after a load, or
// a long stretch with no load; or the first load came again, the group played once more.
extern "C" const char* listenFeed(const float* samples, size_t count) {
    Hearing& hearing = *listening;
    const RecordingReport& report = hearing.check.file.report;
    bool reading = feedDecoding(hearing.decoding, samples, count, hearing.check.file.report, hearing.check.sink);
    flushConsole();
    SignalLevel level;
    measureLevel(level, samples, count);
    const LoadRecord* now = hearing.repeated ? nullptr : loadBeingRead(hearing.decoding);
    bool ended = signalEnded(hearing.quietFrames, !hearing.ended.empty() || loadBeingRead(hearing.decoding), level.peak,
                             report.level.peak, count, report.sampleRate);
    answer = progressJson(hearing, now, level.peak, !reading || ended || hearing.repeated);
    return answer.c_str();
}

// Ends listening: the rest of the report printed, and the whole document returned, as
// checkRecording gives them for a recording of all the samples heard.
extern "C" const char* listenFinish() {
    endDecoding(listening->decoding, listening->check.file.report, listening->check.sink);
    const char* document = finish(listening->check);
    listening.reset();
    return document;
}

// The scheme table's names and sizes, the image sizes each device takes, the levels the
// verifier calls too quiet and clipped, the sample rates it reads, and by failure kind the
// words the page tells a failure in, as JSON: {"failureWords": {"noise": [what, [tries]]}}.
extern "C" const char* programTables() {
    JsonWriter json;
    json.beginObject();
    json.key("schemes").beginArray();
    for (const Scheme& scheme : schemeTable) {
        json.beginObject();
        json.key("name").string(scheme.name);
        json.key("size").integer(scheme.fileSize);
        json.endObject();
    }
    json.endArray();
    sizeList(json.key("cuttleCartSizes"), cuttleCartTakes);
    sizeList(json.key("superchargerSizes"), superchargerTakes);
    json.key("quietPeak").number(quietPeak, 6);
    json.key("fullScale").number(fullScale, 6);
    json.key("lowestRate").integer(static_cast<long long>(lowestRate));
    json.key("highestRate").integer(static_cast<long long>(highestRate));
    failureWords(json.key("failureWords"));
    json.endObject();
    answer = std::move(json.text);
    return answer.c_str();
}
