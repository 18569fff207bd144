// What a recording's loads add up to, gathered load by load as they are read: verified or
// not, the closest cycle, and for a file that failed, where, the likely cause and what to
// do next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/loadRecord.h"

enum class Failure { none, noSignal, levelTooLow, clipped, noise, slip, dropout, cutEnd, marginal, differs, deviceCannotTake };
constexpr size_t failureCount = static_cast<size_t>(Failure::deviceCannotTake) + 1;

// The name a script or the web page keys its explanation on: "levelTooLow", "cutEnd" ...
const char* failureKind(Failure failure);
// What was seen, for a person: "noise: bit cycles came close to the 0/1 decision".
const char* failureCause(Failure failure);
// What to do about it.
const char* failureAdvice(Failure failure);
// The same for someone holding a player and a cable, as the page words it: what happened
// and what to try, a line each (nullptr past the last). Empty (`what` nullptr) where the
// page tells the cause and the advice above.
struct PlainWords {
    const char* what = nullptr;
    std::array<const char*, 3> tries{};
};
const PlainWords& plainWords(Failure failure);

// Where a failure lies: a load (from 0), a page of it (-1 for none), a place in the file.
struct Diagnosis {
    Failure failure = Failure::none;
    int load = -1;
    int page = -1;
    Position at;
    bool placed = false;  // `at` holds a place
};

// The load whose pages' margins are lowest on average (see meanPageMargin), and that mean.
struct ClosestPages {
    int load = -1;  // -1 when no page was measured
    double percent = 1000;
};

struct Verdict {
    size_t loads = 0;
    size_t pages = 0;
    size_t failedLoads = 0;
    std::string problems;   // what kept the first few failed loads from verifying
    WorstCycle worst;       // over the loads so far
    std::string closestIn;  // the record that cycle is in: "load 1 page 5/16"
    ClosestPages closestPages;  // over the loads so far
    Diagnosis firstFailure; // of the first load that failed
    size_t differences = 0; // loads unlike the image they were compared with
    std::vector<std::string> imagesNotFound;  // images named for comparing that no load carried
};

// A load compared with the image it should carry: the image's name and the first place
// that differs ("load 1 page 5 byte 17 differs from game.bin"), empty when it matches.
struct Comparison {
    std::string image;
    std::string difference;
};

// The load's own failure, none when it verified. `fileEnded`: the file ended inside it.
Diagnosis diagnoseLoad(const RecordingReport& report, const LoadRecord& load, int index, bool fileEnded);
// Counts the load (index verdict.loads) into the verdict.
void addLoad(Verdict& verdict, const RecordingReport& report, const LoadRecord& load, bool fileEnded);
// A file's outcome once it is read, decided in one place: the text, the JSON, the page and
// --listen all tell this one value.
// Whether the pages of a load came close to the decision on average: the file is marginal
// however far its weakest bit lay.
bool pagesMarginal(const Verdict& verdict);

struct FileVerdict {
    Diagnosis failure;      // none when it verified
    bool marginal = false;  // bit cycles came close to the decision
    // ... though the weakest bit stayed above the marginal band: the pages of a load came
    // close on average
    bool byPages = false;
    bool verified() const { return failure.failure == Failure::none; }
};
// The whole file's outcome. With `strict` a marginal file fails.
FileVerdict judgeFile(const RecordingReport& report, const Verdict& verdict, bool strict);

// The pages of the load (from 1) whose checksum is wrong, "3, 5, 12"; past the first
// `most` of them, "..." stands for the rest.
std::string wrongPageList(const LoadRecord& load, size_t most = SIZE_MAX);
// The records of the load that only a harder reading gave, with the reading that did:
// "header (reading 2), page 7 (reading 4), page 8 (reading 10, by shape)"; empty when none.
std::string harderReadingList(const LoadRecord& load);
// "reading 4", "reading 10, by shape".
std::string readingText(const RecordReading& reading);
// A place in the file: "12.345 s" in audio, "offset 5074" in a raw stream.
std::string placeText(const RecordingReport& report, Position at);
// "load 1 header", "load 2 page 5/16".
std::string recordName(int load, int record, int pagesExpected);
// "a.wav: verified (1 load, 16 pages, margin 100 %)", "a.wav: NOT verified (...)".
std::string verdictLine(const RecordingReport& report, const Verdict& verdict, const FileVerdict& judged);
// The lines after a failed verdict: where, the likely cause, the next step.
std::string failureLines(const RecordingReport& report, const Diagnosis& diagnosis);

// How a run of the command ends, the worst of its files: every file verified, any did not,
// or a file could not be read or written, or the command line is wrong.
enum VerifyStatus { allVerified = 0, notVerified = 1, unreadable = 2 };

// How the files of a run came out.
struct Totals {
    size_t files = 0;
    size_t verified = 0;
    size_t marginal = 0;  // verified, but close to the decision
    size_t notVerified = 0;
    size_t unreadable = 0;
};
// Counts a file read into the totals.
void countFile(Totals& totals, const FileVerdict& judged);
