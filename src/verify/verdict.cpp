/*
 * Judges a recording from its loads and words the result. addLoad is called for each load in order
 * and gathers counts, problems, the weakest margin and the first failure in a Verdict, so the
 * loads need not be kept. After the last one, judgeFile turns that into one diagnosis: the first
 * failed load, else something wrong beside the loads, with a bad signal level overriding either.
 * verdictLine and failureLines then put it into words. In a diagnosis, a load of -1 stands for the
 * file as a whole and a page of -1 for no particular page, often the header.
 */
#include "verify/verdict.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "console/console.h"
#include "decode/recordingDecoder.h"
#include "stream/deviceRuleWords.h"

namespace {

constexpr size_t loadsListed = 4;    // failed loads named in the verdict line
constexpr size_t pagesListed = 8;    // wrong pages named per load
// A share of all samples, so 0.01 is one percent; the text of the clipped failure names the same
// figure and has to change with it.
constexpr double clippedShare = 0.01;

// One failure in several wordings: a short kind, the cause and advice that failureLines prints,
// and plain words handed out separately by plainWords.
struct FailureText {
    const char* kind;
    const char* cause;
    const char* advice;
    PlainWords plain;
};

// By Failure.
constexpr FailureText failureTexts[] = {
    {"none", "", "", {}},
    {"noSignal", "no load signal: nothing in the file reads as the header tone",
     "check that this is a recording of the load signal, that the cable is in, and that the level is up",
     {"there is no load signal in it that the device would recognise",
      {"Check that it is the file you play, or a recording of the player's output, with the cable in.",
       "Turn the player's volume up."}}},
    {"levelTooLow", "the level is too low: the loudest sample is below 1 % of full scale",
     "record again with the level raised until the loudest part comes near full scale",
     {"the signal is too quiet for the device to read",
      {"Turn the player's volume up high, or the recording level up, and check again."}}},
    {"clipped", "the signal is clipped: more than 1 % of its samples sit at full scale",
     "record again with the level lowered until the loudest part stays below full scale",
     {"the signal is so loud that its peaks are cut off",
      {"Turn the player's volume or the recording level down a little, and check again."}}},
    {"noise", "noise: bit cycles came close to the 0/1 decision",
     "convert at a lower speed (-f1), turn the player's effects off, or play a lossless file (WAV or FLAC)",
     {"noise made bits come too close to being misread",
      {"Make the WAV at a lower speed and check again.", "Turn every sound effect of the player off.",
       "Play a lossless file (WAV or FLAC), not MP3 or AAC."}}},
    {"slip", "a slip: one bit cycle was lost or split where the others read cleanly",
     "turn the player's effects off (equaliser, normaliser, noise reduction), play a lossless file, or convert at a "
     "lower speed",
     {"a bit was lost or split, as when the player's speed wavers or an effect reshapes the signal",
      {"Turn every sound effect of the player off: equalizer, normalizer, noise reduction.",
       "Play a lossless file (WAV or FLAC).", "Make the WAV at a lower speed."}}},
    {"dropout", "a dropout: the signal was lost inside the load",
     "play it again with the volume steady and the cable firm; a lossless file and a lower speed also help",
     {"the signal was lost before the load ended",
      {"Play it again with the volume steady and the cable firmly in.", "Make the WAV at a lower speed."}}},
    {"cutEnd", "a cut end: the recording ends inside the load", "record again, to the end of the trailer tone",
     {"the recording ends inside the load", {"Record again, until the tone after the last load has played."}}},
    {"marginal", "marginal: it verified, but bit cycles came close to the 0/1 decision",
     "convert at a lower speed (-f1), turn the player's effects off, or play a lossless file (WAV or FLAC)",
     {"bits came close to being misread", {"Make the WAV at a lower speed."}}},
    {"differs", "the load differs from the image it was compared with",
     "check that the image is the one converted and that the same device options are given",
     {"the load differs from its image", {"Check that the image is the one converted."}}},
    {"deviceCannotTake", "the signal breaks a rule of the load device, as the converter warned when it wrote it",
     "convert again without the bit lengths (-0, -1) or the header tone length (-h) the warning names", {}},
};
// Rows are found by the number of the Failure, so their order must follow the enum as well. This
// checks only how many there are: two rows swapped would still compile and give the wrong advice.
static_assert(std::size(failureTexts) == failureCount, "a row for every failure");

const FailureText& textOf(Failure failure) { return failureTexts[static_cast<int>(failure)]; }

// The pages of the load (from 1) that `matches`, "3, 5, 12"; past the first `most` of
// them, "..." stands for the rest.
template <typename Matches>
std::string pageList(const LoadRecord& load, size_t most, Matches matches) {
    std::string list;
    size_t count = 0;
    for (size_t i = 0; i < load.pages.size(); ++i) {
        if (!matches(load.pages[i])) continue;
        // Counting goes on past the limit, so that the test below knows whether pages were left
        // out. With a limit of 8 and ten matches, eight numbers are listed, then the dots.
        if (++count <= most) list += formatted("%s%zu", list.empty() ? "" : ", ", i + 1);
    }
    if (count > most) list += ", ...";
    return list;
}

// A page with a wrong checksum does not count here, however it was read, so no page is named both
// as wrong and as read only by a harder reading.
bool readOnlyHarder(const PageRecord& page) { return page.checksumRight && !page.reading.first(); }

// The records that only a harder reading than the device's gave: the device reads once.
std::string harderReadings(const LoadRecord& load) {
    std::string records = pageList(load, pagesListed, readOnlyHarder);
    // A comma in the list means more than one page, which saves a second count: "3" gives "page
    // 3", and "3, 5" gives "pages 3, 5".
    bool several = records.find(',') != std::string::npos;
    records = records.empty() ? "" : (several ? "pages " : "page ") + records;
    if (!load.headerReading.first()) records = "header" + std::string(records.empty() ? "" : " and ") + records;
    if (records.empty()) return "";
    return records + " read only by a second reading: the device would most likely fail " + (several ? "there" : "here");
}

// What kept a load from verifying, or nothing.
std::string loadProblems(const LoadRecord& load) {
    // With the header wrong, the page count it announces cannot be relied on, so nothing is said
    // about the pages.
    if (!load.headerRight) return load.cutShort ? "cut short in its header record" : "header checksum wrong";
    auto count = static_cast<size_t>(std::count_if(load.pages.begin(), load.pages.end(),
                                                   [](const PageRecord& page) { return !page.checksumRight; }));
    std::string problems;
    // Skips empty problems, so the checks below can pass on a text that may be empty without
    // testing it first. It also places the commas.
    auto add = [&](const std::string& problem) {
        if (!problem.empty()) problems += (problems.empty() ? "" : ", ") + problem;
    };
    if (count > 0) {
        add(formatted("checksum wrong in %zu page%s (%s)", count, count == 1 ? "" : "s", wrongPageList(load, pagesListed).c_str()));
    }
    // These are the same conditions that diagnoseLoad tests. A condition added there needs its
    // words here too, or the verdict line would name a failed load with no problem after it.
    add(harderReadings(load));
    if (belowFloor(load.margin)) add(formatted("margin below the %.0f %% a load needs", floorPercent));
    if (load.outOfPhase) add("the tone after its last page is out of byte phase");
    if (load.cutShort) add(formatted("cut short after %zu of %d pages", load.pages.size(), load.pagesExpected));
    add(whyDeviceCannotTake(deviceRuleOf(load)));
    return problems;
}

const char* plural(size_t count) { return count == 1 ? "" : "s"; }

// Where a page's failure is placed: at the page in audio, at its load's sync byte in a raw
// stream, whose pages are not placed.
Position pageAt(const RecordingReport& report, const LoadRecord& load, size_t page) {
    return report.raw ? load.at : load.pages[page].at;
}

// The first page whose checksum is wrong: a record whose cycles all read clearly and still
// sums wrong lost or gained a cycle.
std::optional<Diagnosis> wrongPage(const RecordingReport& report, const LoadRecord& load, int index) {
    for (size_t i = 0; i < load.pages.size(); ++i) {
        const PageRecord& page = load.pages[i];
        if (page.checksumRight) continue;
        // A margin that was not measured does not count as clear, so a wrong page without one is
        // put down to noise, not to a slip.
        bool clear = page.margin.measured && page.margin.percent >= marginalPercent;
        return Diagnosis{clear ? Failure::slip : Failure::noise, index, static_cast<int>(i), pageAt(report, load, i), true};
    }
    return std::nullopt;
}

// The failure of a load whose every record is right: its margin, the phase of the tone after
// it, its end, or a rule of the device it breaks; none when it verified.
Diagnosis loadEndFailure(const RecordingReport& report, const LoadRecord& load, int index, bool fileEnded) {
    // The order decides which cause is named when several hold: a load that is below the floor and
    // also incomplete is reported as noise, with the place of its weakest bit.
    if (belowFloor(load.margin)) return {Failure::noise, index, load.worstRecord, load.margin.at, true};
    // This is -1 for a load with no pages, which then stands for the header, and the place falls
    // back to the load's start.
    int last = static_cast<int>(load.pages.size()) - 1;
    Position lastAt = last < 0 ? load.at : pageAt(report, load, load.pages.size() - 1);
    if (load.outOfPhase) return {Failure::slip, index, last, lastAt, true};
    // The failure is put on the page that did not arrive: after 3 complete pages, last is 2 and
    // the index 3 prints as page 4. The place is that of the last page there is. Only the end of
    // the file tells a cut recording from a lost signal.
    if (!load.complete()) return {fileEnded ? Failure::cutEnd : Failure::dropout, index, last + 1, lastAt, true};
    // Tested last, so the device's rule is named only for a load that is otherwise complete and
    // readable.
    if (deviceRuleOf(load).breaks()) return {Failure::deviceCannotTake, index, -1, load.at, true};
    return {};
}

// Whether the weakest bit came close to the decision.
bool weakestMarginal(const Verdict& verdict) {
    // While no load has had its margin measured, worst.load stays negative and the percent means
    // nothing, so it must be tested first.
    return verdict.worst.load >= 0 && verdict.worst.margin.percent < marginalPercent;
}

// Whether bit cycles came close to the decision.
bool isMarginal(const Verdict& verdict) { return weakestMarginal(verdict) || pagesMarginal(verdict); }

// Why a file whose loads all verified fails still, in the order one explains the others:
// the device takes no load of its header tone, loads began and were lost, stretches of
// signal that are no load, no load at all, loads unlike their images, a margin too close
// (with `strict`). None when nothing does.
Diagnosis failureBesideLoads(const RecordingReport& report, const Verdict& verdict, bool strict) {
    // Counts only when there is no load at all; a load that was read has its own rule checked in
    // loadEndFailure.
    if (verdict.loads == 0 && report.deviceCannotTake.breaks()) return {Failure::deviceCannotTake, -1, -1, {}, false};
    if (report.lostLoads.count > 0) return {Failure::noise, -1, -1, report.lostLoads.first, true};
    if (report.strays.count > 0) return {Failure::noise, -1, -1, report.strays.first, true};
    if (verdict.loads == 0) return {Failure::noSignal, -1, -1, {}, false};
    if (verdict.differences > 0 || !verdict.imagesNotFound.empty()) return {Failure::differs, -1, -1, {}, false};
    // Without strict, a close margin leaves the diagnosis at none, and judgeFile only flags it.
    if (strict && weakestMarginal(verdict)) {
        return {Failure::marginal, verdict.worst.load, verdict.worst.record, verdict.worst.margin.at, true};
    }
    // An average over pages has no single place, so the diagnosis names the load alone.
    if (strict && pagesMarginal(verdict)) return {Failure::marginal, verdict.closestPages.load, -1, {}, false};
    return {};
}

// A level that was wrong explains a failure better than what it led to.
Failure levelFailure(const SignalLevel& level, Failure failure) {
    // With no samples counted, the peak says nothing about the recording, so the failure stands as
    // it is.
    if (level.samples == 0) return failure;
    // Clipping is tested before quietness. With 1500 of 100000 samples clipped the share is 1.5 %,
    // and the failure becomes clipped whatever it was; with 500 the peak decides.
    if (static_cast<double>(level.clipped) >= clippedShare * static_cast<double>(level.samples)) return Failure::clipped;
    return level.peak < quietPeak ? Failure::levelTooLow : failure;
}

// The verdict line's first words: what kept loads from verifying, else what they hold.
std::string loadsDetails(const RecordingReport& report, const Verdict& verdict) {
    // This text is never empty, which lets the later parts of the line begin with a comma.
    if (verdict.loads == 0) {
        std::string why = whyDeviceCannotTake(report.deviceCannotTake);
        return "no load found" + (why.empty() ? "" : ": " + why);
    }
    // Follows the order in judgeFile, where a failed load comes before differences and missing
    // images, so that the words match the diagnosis.
    if (!verdict.problems.empty()) return verdict.problems;
    if (verdict.differences > 0) {
        return formatted("%zu load%s unlike the images named", verdict.differences, plural(verdict.differences));
    }
    if (!verdict.imagesNotFound.empty()) {
        std::string details = "no load for";
        for (const std::string& image : verdict.imagesNotFound) {
            details += (image == verdict.imagesNotFound.front() ? " " : ", ") + image;
        }
        return details;
    }
    return formatted("%zu load%s, %zu page%s", verdict.loads, plural(verdict.loads), verdict.pages, plural(verdict.pages));
}

// What the recording held beside its loads, and where its reading stopped.
std::string besideLoadsDetails(const RecordingReport& report) {
    // Each piece starts with a comma, as it is appended to the text of loadsDetails. It stays
    // empty for a recording that held nothing but loads and was read to its end.
    std::string details;
    if (report.strays.count > 0) {
        details += formatted(", %llu stretch%s of signal that %s no load, the first at %s",
                             static_cast<unsigned long long>(report.strays.count), report.strays.count == 1 ? "" : "es",
                             report.strays.count == 1 ? "is" : "are", placeText(report, report.strays.first).c_str());
    }
    if (report.lostLoads.count == 1) {
        details += ", a load began at " + placeText(report, report.lostLoads.first) + " and could not be read";
    } else if (report.lostLoads.count > 1) {
        details += formatted(", %llu loads began and could not be read, the first at %s",
                             static_cast<unsigned long long>(report.lostLoads.count),
                             placeText(report, report.lostLoads.first).c_str());
    }
    if (report.stoppedEarly) {
        // Gives the limit, not the amount read: a raw stream prints 16777216 bytes (16 << 20), and
        // audio prints 600 s.
        details += report.raw ? formatted(", read no further after %llu bytes with no load",
                                          static_cast<unsigned long long>(noLoadBytes))
                              : formatted(", read no further after %.0f s with no load", noLoadSeconds);
    }
    return details;
}

}  // namespace

bool pagesMarginal(const Verdict& verdict) {
    // Looks at the load with the lowest mean page margin, against a threshold of its own. It can
    // hold when no single bit was close enough to be marginal, as when all cycles are spread
    // widely.
    return verdict.closestPages.load >= 0 && verdict.closestPages.percent < marginalMeanPercent;
}

std::string wrongPageList(const LoadRecord& load, size_t most) {
    return pageList(load, most, [](const PageRecord& page) { return !page.checksumRight; });
}

std::string readingText(const RecordReading& reading) {
    return formatted("reading %d%s", reading.readings, reading.byShape ? ", by shape" : "");
}

std::string harderReadingList(const LoadRecord& load) {
    std::string list;
    // Unlike harderReadings, this names each record with its reading and has no limit: "header
    // (reading 2), page 3 (reading 2, by shape)".
    if (!load.headerReading.first()) list = "header (" + readingText(load.headerReading) + ")";
    for (size_t i = 0; i < load.pages.size(); ++i) {
        if (!readOnlyHarder(load.pages[i])) continue;
        list += formatted("%spage %zu (%s)", list.empty() ? "" : ", ", i + 1, readingText(load.pages[i].reading).c_str());
    }
    return list;
}

const char* failureKind(Failure failure) { return textOf(failure).kind; }
const char* failureCause(Failure failure) { return textOf(failure).cause; }
const char* failureAdvice(Failure failure) { return textOf(failure).advice; }
const PlainWords& plainWords(Failure failure) { return textOf(failure).plain; }

Diagnosis diagnoseLoad(const RecordingReport& report, const LoadRecord& load, int index, bool fileEnded) {
    // Nothing after a wrong header is looked at, since it is the header that says what should
    // follow.
    if (!load.headerRight) return {Failure::noise, index, -1, load.at, true};
    // A wrong checksum outranks a harder reading even in a later page: if page 2 needed a second
    // reading and page 5 is wrong, page 5 is reported.
    if (std::optional<Diagnosis> wrong = wrongPage(report, load, index)) return *wrong;
    // A record that only a further reading gave fails the load although its checksum is right,
    // because the device reads once.
    if (!load.headerReading.first()) return {Failure::noise, index, -1, load.at, true};
    for (size_t i = 0; i < load.pages.size(); ++i) {
        if (readOnlyHarder(load.pages[i])) return {Failure::noise, index, static_cast<int>(i), pageAt(report, load, i), true};
    }
    return loadEndFailure(report, load, index, fileEnded);
}

void addLoad(Verdict& verdict, const RecordingReport& report, const LoadRecord& load, bool fileEnded) {
    // The index is the count before this load, so loads must be added in the order of the
    // recording for the printed numbers to be right.
    int index = static_cast<int>(verdict.loads++);
    verdict.pages += load.pages.size();
    Diagnosis diagnosis = diagnoseLoad(report, load, index, fileEnded);
    if (diagnosis.failure != Failure::none) {
        // Only the first failure is kept for the diagnosis; later ones appear just in the list of
        // problems.
        if (verdict.failedLoads == 0) verdict.firstFailure = diagnosis;
        // The count is raised after both tests, so failures one to four are named, the fifth adds
        // the dots, and further ones add nothing. The line stays short however many loads fail.
        if (verdict.failedLoads < loadsListed) {
            verdict.problems += formatted("%sload %d: %s", verdict.problems.empty() ? "" : "; ", index + 1,
                                          loadProblems(load).c_str());
        } else if (verdict.failedLoads == loadsListed) {
            verdict.problems += "; ...";
        }
        ++verdict.failedLoads;
    }
    // Only a smaller margin replaces the worst, so of equal ones the earliest is named. The
    // record's name is made now, while the load with its page count is at hand.
    if (load.margin.measured && load.margin.percent < verdict.worst.margin.percent) {
        verdict.worst = {index, load.worstRecord, load.margin};
        verdict.closestIn = recordName(index, load.worstRecord, load.pagesExpected);
    }
    std::optional<double> pages = meanPageMargin(load);
    // A load for which no mean can be given returns no value and leaves the closest pages as they
    // were.
    if (pages && *pages < verdict.closestPages.percent) verdict.closestPages = {index, *pages};
}


FileVerdict judgeFile(const RecordingReport& report, const Verdict& verdict, bool strict) {
    Diagnosis diagnosis = verdict.firstFailure;
    // Things beside the loads are looked at only when no load failed, so a stray stretch does not
    // hide the failure of a real load.
    if (diagnosis.failure == Failure::none) diagnosis = failureBesideLoads(report, verdict, strict);
    // The level only renames a failure: a clipped file whose loads verify still passes. A raw
    // stream has no level and keeps its diagnosis.
    if (diagnosis.failure != Failure::none && !report.raw) diagnosis.failure = levelFailure(report.level, diagnosis.failure);
    // The last value says that the average of a load's pages alone made the file marginal, so that
    // verdictLine can explain that instead of pointing at a single bit.
    return {diagnosis, isMarginal(verdict), !weakestMarginal(verdict) && pagesMarginal(verdict)};
}

std::string placeText(const RecordingReport& report, Position at) {
    // A Position carries both a time and a byte offset, and only the one that fits the kind of
    // recording is filled with meaning.
    return report.raw ? formatted("offset %llu", static_cast<unsigned long long>(at.byte)) : formatted("%.3f s", at.seconds);
}

std::string recordName(int load, int record, int pagesExpected) {
    // Indexes count from 0 and -1 is the header: load 1, record 2 of 16 prints "load 2 page 3/16".
    if (record < 0) return formatted("load %d header", load + 1);
    return formatted("load %d page %d/%d", load + 1, record + 1, pagesExpected);
}

std::string verdictLine(const RecordingReport& report, const Verdict& verdict, const FileVerdict& judged) {
    std::string details = loadsDetails(report, verdict) + besideLoadsDetails(report);
    if (verdict.worst.load >= 0) {
        details += formatted(", margin %.0f %%", verdict.worst.margin.percent);
        // The place of the weakest bit is given only when that bit is what makes the file
        // marginal; otherwise the percentage is enough.
        if (judged.marginal && !judged.byPages) {
            details += " at " + placeText(report, verdict.worst.margin.at) + " in " + verdict.closestIn;
        }
        if (judged.byPages) {
            details += formatted(", bit cycles spread close to the 0/1 decision in load %d (its pages' weakest bits average %.0f %%)",
                                 verdict.closestPages.load + 1, verdict.closestPages.percent);
        }
    }
    // The two words are independent: a file can be verified and marginal, or not verified and
    // marginal.
    std::string line = report.name + (judged.verified() ? ": verified" : ": NOT verified");
    return line + (judged.marginal ? ", marginal" : "") + " (" + details + ")";
}

std::string failureLines(const RecordingReport& report, const Diagnosis& diagnosis) {
    if (diagnosis.failure == Failure::none) return "";
    std::string where;
    if (diagnosis.load >= 0) where = formatted("load %d", diagnosis.load + 1);
    if (diagnosis.load >= 0 && diagnosis.page >= 0) where += formatted(" page %d", diagnosis.page + 1);
    // For a marginal failure, -1 may mean that the pages' average was close, so the header is not
    // named.
    if (diagnosis.load >= 0 && diagnosis.page < 0 && diagnosis.failure != Failure::marginal) where += " header";
    // Some failures belong to the whole file and have no place; with no load either, the "where"
    // line is left out.
    if (diagnosis.placed) where += (where.empty() ? "" : ", ") + placeText(report, diagnosis.at);
    std::string text = where.empty() ? "" : "  where: " + where + "\n";
    return text + "  likely cause: " + failureCause(diagnosis.failure) + "\n  next step: " + failureAdvice(diagnosis.failure) + "\n";
}

void countFile(Totals& totals, const FileVerdict& judged) {
    ++totals.files;
    // Picks one counter and raises it, so each file counts once. Not verified is tested first: a
    // file that failed and is marginal too goes there.
    ++(!judged.verified() ? totals.notVerified : judged.marginal ? totals.marginal : totals.verified);
}
