#include "run/run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "console/console.h"
#include "console/shellWord.h"
#include "image/analysis.h"
#include "image/archive.h"
#include "image/imageFile.h"
#include "image/pageMap.h"
#include "image/schemes.h"
#include "options/refusalHints.h"
#include "run/chainTestRun.h"
#include "run/keepGoing.h"
#include "run/groupPlan.h"
#include "run/outputGuards.h"
#include "run/consoleLines.h"
#include "run/runFiles.h"
#include "run/signalChoicesOf.h"
#include "stream/deviceRuleWords.h"
#include "signal/encoder.h"
#include "signal/loadStream.h"
#include "signal/sampleSink.h"
#include "signal/outputForm.h"
#include "stream/streamFormat.h"
#include "signal/waveforms.h"

namespace {

// What is fixed for the whole run once the options are known.
struct RunSetup {
    const Options& options;
    SignalChoices choices;
    Waveforms waves;
    ToneLengths tones;
    OutputFormat format;
    SampleSink& output;
    std::unique_ptr<Encoder> encoder = std::make_unique<Encoder>();
    // The current image; one is held at a time.
    std::unique_ptr<std::array<uint8_t, maxImageSize>> image = std::make_unique<std::array<uint8_t, maxImageSize>>();
    // The image "-", read from standard input at its first use and kept for the run.
    mutable std::optional<StreamImage> standardInput = std::nullopt;
};

// One pass over a group: the real one, or the silent one that only measures its length.
struct GroupPass {
    bool measuring = false;
    uint64_t announcedDataBytes = 0;  // the measured length an output written in place carries
    bool blankPagesForced = false;    // -p, or an MB image came: blank pages are sent from here on
    GroupRecord* record = nullptr;    // where the real pass notes the loads it sends
    size_t load = 0;                  // the image being sent, from 0, for the line shown while playing
};

// Reads standard input's image at its first use, for every pass after: a stream is read
// once. A stream that fails is left unread, for the conversion to report.
std::optional<ImageFileFault> readStandardInput(const RunSetup& setup) {
    if (setup.standardInput) return std::nullopt;
    std::optional<ImageFileFault> fault = readImageStream(stdin, "-", setup.standardInput.emplace());
    if (fault) setup.standardInput.reset();
    return fault;
}

// Reads the whole image (at most its first 65536 bytes); its length is the file's, or the
// archive entry's it is. A refusal says why on the error stream, in the system's words
// ("romsong: x.bin: No such file or directory"), or how a pipe's bytes are given.
ImageBytes readImage(const std::string& name, const std::optional<ArchivedImage>& archived, const RunSetup& setup) {
    uint8_t* buffer = setup.image->data();
    ImageBytes image{buffer, 0};
    if (archived) {
        std::optional<std::string> fault = archived->fault;
        if (fault->empty()) fault = readArchiveEntry(archived->archive, archived->entry, buffer, image);
        if (fault) fail(Stream::out, "ERROR: %s\n", fault->c_str());
        return image;
    }
    std::optional<ImageFileFault> fault;
    if (name != "-") {
        fault = readImageFile(name, buffer, image);
    } else if (!(fault = readStandardInput(setup))) {
        std::copy(setup.standardInput->bytes.begin(), setup.standardInput->bytes.end(), buffer);
        image.size = setup.standardInput->length;
    }
    if (fault) {
        std::string word = shellWord(name);
        std::string hint = isSpecialFile(name) ? formatted(refusalHints::readOnceImage, name.c_str(), word.c_str())
                                               : name + ": " + fault->reason;
        failWithHint(hint, Stream::out, "ERROR: %s\n", fault->message.c_str());
    }
    return image;
}

// The length of the image read from standard input, which is read for it (once, for the
// whole run), or nothing when it cannot be.
std::optional<uintmax_t> standardInputLength(const RunSetup& setup) {
    if (readStandardInput(setup)) return std::nullopt;
    return static_cast<uintmax_t>(setup.standardInput->length);
}

// What is being heard while a group plays: the bytes still to play give the time left.
void showPlaying(const GroupPlan& plan, const RunSetup& setup, const GroupPass& pass, int sent, int pages) {
    const OutputFormat& format = setup.format;
    double bytesPerSecond = static_cast<double>(format.sampleRate) * format.channels * format.bitsPerSample / 8;
    double left = static_cast<double>(pass.announcedDataBytes - std::min(pass.announcedDataBytes, setup.output.dataBytes));
    PlayPlace place{plan.number, plan.groups, pass.load + 1, plan.images.size(), sent + 1, pages};
    drawPlayLine(playLineText(place, left / bytesPerSecond, plan.images[pass.load]));
}

// Ctrl-C stopped the sound: the group goes no further, and nothing more is shown of it.
bool stopped(const RunSetup& setup) { return setup.output.interrupted; }

void sendPages(const ImageInfo& info, ImageBytes image, const RunSetup& setup, const GroupPlan& plan,
               const GroupPass& pass) {
    bool speak = !pass.measuring;
    int sent = 0;
    for (int page = 0; page < info.totalPages && !stopped(setup); ++page) {
        if (!isSent(info, page)) continue;
        if (speak && showsPlayLine(setup.options)) showPlaying(plan, setup, pass, sent++, info.sentPages);
        const uint8_t* bytes = pageAt(image, page);
        uint8_t pageAndBank = placementOf(info, page);
        if (speak && showsMeter(setup.options)) drawMeter(page, info.sentPages, meterWidth);
        if (speak && listsPages(setup.options)) printPageDetail(pageAndBank, pageChecksum(pageAndBank, bytes));
        putPageRecord(*setup.encoder, pageAndBank, bytes);
    }
}

// One load: header tone, sync byte, header record and the page records of one image.
void sendLoad(const ImageInfo& info, ImageBytes image, const RunSetup& setup, const GroupPlan& plan,
              const GroupPass& pass) {
    const Options& options = setup.options;
    bool speak = !pass.measuring;
    putHeaderTone(*setup.encoder, setup.tones);
    if (stopped(setup)) return;
    if (speak && info.title && showsStatus(options)) say("- %s", info.title);
    if (speak && info.forcesBlankPages) {
        say("Forcing blank pages to be transferred for\n");
        say("bankswitch mode MB\n");
    }
    putHeaderRecord(*setup.encoder, info);
    if (stopped(setup)) return;
    if (speak && showsStatus(options)) say("\n");
    if (speak && showsDiagnostics(options)) printDiagnostics(info);
    sendPages(info, image, setup, plan, pass);
}

// The folder an -o ending in '/' names, which the run makes as its outputs need it.
std::string folderPrefix(const Options& options) {
    const std::string& prefix = options.groups.size() >= 2 ? options.outPrefix : options.outName;
    return !prefix.empty() && prefix.back() == '/' ? prefix : "";
}

void createOutput(const GroupPlan& plan, const RunSetup& setup, const GroupPass& pass) {
    resetSamplesDrawn(*setup.encoder);
    if (pass.measuring) {
        openMeasure(setup.output, setup.format);
        return;
    }
    const Options& options = setup.options;
    if (options.play) {
        std::string why;
        if (!openPlayed(setup.output, options.device, setup.format, pass.announcedDataBytes, why)) {
            failWithHint(refusalHints::noSuchDevice, Stream::out, "ERROR: unable to play: %s\n", why.c_str());
        }
        if (showsStatus(options)) say("playing on %s", setup.output.shownName.c_str());
        return;
    }
    if (options.groups.size() >= 2) say("Fname: %s Ext: %s\n", plan.baseName.c_str(), "");
    // A folder that cannot be made leaves the create to say why; a conversion held in
    // memory makes none.
    std::vector<std::string> made;
    if (!folderPrefix(options).empty() && !setup.output.memory) made = makeFoldersFor(plan.place.path);
    // The name continues the status line once the file is created, with the folders made for it.
    openOutput(setup.output, {plan.shownName, plan.place, plan.codec}, setup.format, pass.announcedDataBytes);
    if (showsStatus(options)) say("%s%s", plan.shownName.c_str(), foldersMadeText(made).c_str());
}

// The loads of one group, separated by gap tones, the last followed by the trailer tone.
void sendGroup(const GroupPlan& plan, const RunSetup& setup, GroupPass& pass) {
    const Options& options = setup.options;
    const std::vector<std::string>& names = plan.images;
    for (size_t i = 0; i < names.size() && !stopped(setup); ++i) {
        ImageBytes image = readImage(names[i], plan.archived[i], setup);
        if (!outputOpen(setup.output)) createOutput(plan, setup, pass);
        Analysis analysis = analyzeImage(image, names[i], options, pass.blankPagesForced);
        if (analysis.error) failWithHint(analysis.error->hint, analysis.error->stream, "%s", analysis.error->message.c_str());
        if (i == 0) sendClearingTone(*setup.encoder, setup.choices.clearingSeconds);
        if (pass.record) {
            pass.record->images.push_back(recordOf(names[i], image, analysis.info, samplesDrawn(*setup.encoder)));
            if (const std::optional<ArchivedImage>& archived = plan.archived[i]) {
                pass.record->images.back().archive = ArchiveRecord{archived->archive, archived->entry.name};
            }
        }
        pass.load = i;
        sendLoad(analysis.info, image, setup, plan, pass);
        pass.blankPagesForced = analysis.info.blankPagesSent;
        putTone(*setup.encoder, i + 1 < names.size() ? setup.tones.gapTone : setup.tones.trailerTone);
        // A measure past the 4 GB limit has found what it looked for.
        if (pass.measuring && setup.output.dataBytes > maxWavData) break;
    }
}

// Whether the group's output carries WAV's 32-bit length fields: raw bytes, FLAC, Ogg,
// MP3 and the sound card have none, and no 4 GB limit.
bool hasWavLengthFields(const GroupPlan& plan, const RunSetup& setup) {
    const Options& options = setup.options;
    return !setup.format.raw && !options.play && plan.codec == Codec::wav;
}

// An output written in place cannot be patched afterwards, so its length is measured by a
// silent pass over the group first; so is a file that might pass the 4 GB limit, which
// is refused before its first byte.
uint64_t measureGroup(const GroupPlan& plan, const RunSetup& setup, bool blankPagesForced) {
    GroupPass pass{true, 0, blankPagesForced};
    sendGroup(plan, setup, pass);
    uint64_t dataBytes = setup.output.dataBytes;
    finishOutput(setup.output);
    if (hasWavLengthFields(plan, setup) && dataBytes > maxWavData) {
        fail(Stream::out, "ERROR: %s would pass the 4 GB size limit of its length fields\n", plan.shownName.c_str());
    }
    return dataBytes;
}

// The most bytes the group's audio can take: every stream byte at its longest drawing,
// every image sending every page its size holds, and the clearing tone.
uint64_t mostDataBytes(const GroupPlan& plan, const RunSetup& setup) {
    const ToneLengths& tones = setup.tones;
    double clearing = setup.choices.clearingSeconds * static_cast<float>(setup.choices.outputRate);
    double most = (std::isfinite(clearing) ? std::max(0.0, clearing) : 0.0) + 2 * setup.waves.clearingCycle.length + 1;
    most *= static_cast<double>(setup.encoder->frames.size);
    for (size_t i = 0; i < plan.images.size(); ++i) {
        std::optional<uintmax_t> length = imageLength(plan, i);
        uintmax_t size = std::min<uintmax_t>(length.value_or(maxImageSize), maxImageSize);
        double pages = static_cast<double>((size + imagePageSize - 1) / imagePageSize);
        // the tone, its sync byte, the header record, a record for every page and the tone after
        double streamBytes = static_cast<double>(tones.headerTone + 1) + headerRecordSize + pages * pageRecordSize +
                             static_cast<double>(std::max(tones.gapTone, tones.trailerTone));
        most += streamBytes * static_cast<double>(setup.encoder->longest);
    }
    return most >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(most);
}

// The Supercharger takes a group only when it takes every image of it: a file that
// holds the first part of a multiload game alone could never go on. Sizes are read up to
// an image that cannot be examined, which the conversion then reports. Returns what to
// do about the first image it does not take, or nothing when it takes them all.
std::optional<std::string> superchargerRefuses(const GroupPlan& plan, const RunSetup& setup) {
    for (size_t i = 0; i < plan.images.size(); ++i) {
        std::optional<uintmax_t> size = plan.images[i] == "-" ? standardInputLength(setup) : imageLength(plan, i);
        if (!size) return std::nullopt;
        int32_t length = *size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(*size);
        if (!superchargerTakes(length)) return superchargerRefusalHint(plan.images[i], length);
    }
    return std::nullopt;
}

// Converts one group into `record`; returns whether blank pages are forced after it.
bool convertGroup(const GroupPlan& plan, const RunSetup& setup, bool blankPagesForced, GroupRecord& record) {
    const Options& options = setup.options;
    record.plan = &plan;
    for (const std::string& note : plan.notes) sayError("romsong: %s\n", note.c_str());
    if (showsStatus(options)) say("%s -> ", plan.text.c_str());
    if (std::optional<std::string> hint = options.cartType == 's' ? superchargerRefuses(plan, setup) : std::nullopt) {
        record.status = GroupStatus::skipped;
        record.message = "Invalid file size for Supercharger, skipping";
        say("%s\n", record.message.c_str());
        sayError("romsong: %s\n", hint->c_str());
        return blankPagesForced;
    }
    GroupPass pass{false, 0, blankPagesForced, wantsImageRecords(options) ? &record : nullptr};
    // Played, a group's length gives the time left.
    if (writesInPlace(plan.place) || options.play) {
        pass.announcedDataBytes = measureGroup(plan, setup, blankPagesForced);
    } else if (hasWavLengthFields(plan, setup) && mostDataBytes(plan, setup) > maxWavData) {
        measureGroup(plan, setup, blankPagesForced);
    }
    sendGroup(plan, setup, pass);
    record.samples = samplesDrawn(*setup.encoder);
    if (options.play) record.playedOn = PlayedOn{setup.output.shownName, setup.output.interrupted};
    finishOutput(setup.output);
    return pass.blankPagesForced;
}

// Played on a terminal, each group after the first waits for Enter: the console is still
// running the game before. Without a terminal the groups follow each other at once.
bool readyForNextGame(const Options& options, const GroupPlan& plan) {
    if (!options.play || plan.number < 2 || !isTerminal(0)) return true;
    say("%s", nextGameQuestion(plan.number, plan.groups, plan.text).c_str());
    flushConsole();
    return awaitLine();
}

// Stopped by Ctrl-C, while a group played or at the question before the next, the run ends
// at once with the status of an interrupted program; its report tells of the groups so far.
int stopRun(const Options& options, const std::vector<GroupRecord>& records, RunMemory* memory) {
    say("\nstopped\n");
    writeRunFiles(options, records, memory ? &memory->report : nullptr);
    return 130;
}

// A file the device cannot take is still written, as asked, and the warning says why; a raw
// stream carries no waveforms, only its header tone.
void warnOfWhatTheDeviceCannotTake(const Options& options, const RunSetup& setup) {
    const Waveforms& waves = setup.waves;
    std::string why = options.rawOutput ? whyToneTooShort(setup.tones.headerTone)
                                        : whyDeviceCannotTake(waves.zeroBit.length, waves.oneBit.length, setup.tones.headerTone);
    if (!why.empty()) sayError("romsong: warning: %s\n", why.c_str());
}

// The checks before anything is written or played; the question before many files is the last.
void refuseWhatCannotBeWritten(const Options& options, const std::vector<GroupPlan>& plans, bool inMemory) {
    refuseGroupsWithoutImages(plans);
    if (!options.play) refuseOutputsNamedAfterStreams(options, plans);
    const FileKeys keys = fileKeysOf(plans);
    // Played, the groups write no file; the report still is one.
    if (!options.play) {
        refuseOverwritingImages(plans, keys);
        refuseSharedOutputs(plans, keys);
        refuseCodedOutputsItCannotWrite(options, plans);
    }
    refuseClashingRunFiles(options, keys, inMemory);
    if (!options.play) {
        warnOfPrefixLikeAName(options);
        confirmManyFiles(options, plans);
    }
}

// A group done: its meter cleared, its play line ended, its play time shown.
void endGroupLines(const Options& options, const GroupPlan& plan, const GroupRecord& record) {
    bool converted = record.status == GroupStatus::converted;
    if (showsMeter(options)) clearMeter(meterWidth);
    if (showsPlayLine(options) && converted) drawPlayLine("");
    // after the meter is cleared, so that the line stands where the meter was
    if (options.showTimes && converted) printPlayTime(options.play ? plan.text : plan.shownName, record.samples, options.outputRate);
}

}  // namespace

int convertGroups(const Options& options, RunMemory* memory) {
    if (options.chainTest) return writeChainTest(options, memory);
    SignalChoices choices = signalChoicesOf(options);
    Waveforms waves = prepareWaveforms(choices);
    SampleSink output;
    output.memory = memory ? &memory->audio : nullptr;
    RunSetup setup{options, choices, waves, toneLengthsFor(choices, waves), outputFormatFor(choices), output};
    prepareEncoder(*setup.encoder, setup.waves, choices, output);
    const std::vector<GroupPlan> plans = planGroups(options, memory != nullptr);
    refuseWhatCannotBeWritten(options, plans, memory != nullptr);
    warnOfWhatTheDeviceCannotTake(options, setup);
    if (showsStatus(options)) {
        // Several groups are named by a prefix and ".wav", and a group played takes no -o:
        // only one group's -o can ask for another form.
        printSummary(options, setup.waves, plans.front().codec, plans.size());
    }
    bool blankPagesForced = options.sendBlankPages;
    std::vector<GroupRecord> records;
    for (const GroupPlan& plan : plans) {
        if (!readyForNextGame(options, plan)) return stopRun(options, records, memory);
        GroupRecord& record = records.emplace_back();
        convertRecoverably(options.keepGoing, record,
                           [&] { blankPagesForced = convertGroup(plan, setup, blankPagesForced, record); });
        if (output.interrupted) return stopRun(options, records, memory);
        endGroupLines(options, plan, record);
    }
    writeRunFiles(options, records, memory ? &memory->report : nullptr);
    if (options.keepGoing) say("%s", summaryLine(records).c_str());
    flushConsole();
    return options.keepGoing ? collectionStatus(records) : 0;
}
