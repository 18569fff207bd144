#include "run/run.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "console/console.h"
#include "image/analysis.h"
#include "image/pageMap.h"
#include "image/schemes.h"
#include "options/parseOptions.h"
#include "run/collection.h"
#include "run/outputGuards.h"
#include "run/outputNames.h"
#include "run/report.h"
#include "run/runFiles.h"
#include "run/signalChoicesOf.h"
#include "signal/encoder.h"
#include "signal/loadStream.h"
#include "signal/outputFile.h"
#include "signal/outputForm.h"
#include "signal/waveforms.h"

namespace {

namespace fs = std::filesystem;

// What is fixed for the whole run once the options are known.
struct RunSetup {
    const Options& options;
    SignalChoices choices;
    Waveforms waves;
    ToneLengths tones;
    OutputFormat format;
    OutputFile& output;
    std::unique_ptr<Encoder> encoder = std::make_unique<Encoder>();
    // The current image; one is held at a time.
    std::unique_ptr<std::array<uint8_t, maxImageSize>> image = std::make_unique<std::array<uint8_t, maxImageSize>>();
};

// One pass over a group: the real one, or the silent one that only measures its length.
struct GroupPass {
    bool measuring = false;
    uint64_t announcedDataBytes = 0;  // the measured length an output written in place carries
    bool blankPagesForced = false;    // -p, or an MB image came: blank pages are sent from here on
    GroupRecord* record = nullptr;    // where the real pass notes the loads it sends
};

// Reads the whole image (at most its first 65536 bytes); its length is the file's.
ImageBytes readImage(const std::string& name, uint8_t* buffer) {
    std::error_code error;
    fs::file_status status = fs::status(name, error);
    if (fs::is_directory(status)) fail(Stream::out, "ERROR: %s is a folder, not a .bin file\n", name.c_str());
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        fail(Stream::out, "ERROR: %s is not a regular file\n", name.c_str());
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) fail(Stream::out, "ERROR: unable to open .bin file %s\n", name.c_str());
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    size_t wanted = length < 0 ? 0 : static_cast<size_t>(std::min<long>(length, maxImageSize));
    size_t got = std::fread(buffer, 1, wanted, file);
    bool broken = length < 0 || got != wanted || std::ferror(file);
    std::fclose(file);
    if (broken) fail(Stream::out, "ERROR: unable to read .bin file %s\n", name.c_str());
    return {buffer, static_cast<int32_t>(std::min<long>(length, INT32_MAX))};
}

void sendPages(const ImageInfo& info, ImageBytes image, const RunSetup& setup, bool speak) {
    for (int page = 0; page < info.totalPages; ++page) {
        if (!isSent(info, page)) continue;
        const uint8_t* bytes = pageAt(image, page);
        uint8_t pageAndBank = placementOf(info, page);
        if (speak && showsMeter(setup.options)) drawMeter(page, info.sentPages, meterWidth);
        if (speak && listsPages(setup.options)) printPageDetail(pageAndBank, pageChecksum(pageAndBank, bytes));
        putPageRecord(*setup.encoder, pageAndBank, bytes);
    }
}

// One load: header tone, sync byte, header record and the page records of one image.
void sendLoad(const ImageInfo& info, ImageBytes image, const RunSetup& setup, bool speak) {
    const Options& options = setup.options;
    putHeaderTone(*setup.encoder, setup.tones);
    if (speak && info.title && showsStatus(options)) say("- %s", info.title);
    if (speak && info.forcesBlankPages) {
        say("Forcing blank pages to be transferred for\n");
        say("bankswitch mode MB\n");
    }
    putHeaderRecord(*setup.encoder, info);
    if (speak && showsStatus(options)) say("\n");
    if (speak && showsDiagnostics(options)) printDiagnostics(info);
    sendPages(info, image, setup, speak);
}

void createOutput(const std::string& groupText, const RunSetup& setup, const GroupPass& pass) {
    resetSamplesDrawn(*setup.encoder);
    if (pass.measuring) {
        openMeasure(setup.output, setup.format);
        return;
    }
    const Options& options = setup.options;
    if (options.groups.size() >= 2) say("Fname: %s Ext: %s\n", baseNameOf(groupText).c_str(), "");
    // The name continues the status line once the file is created.
    std::string name = shownOutputName(groupText, options);
    openOutput(setup.output, name, options.toStdout, setup.format, pass.announcedDataBytes);
    if (showsStatus(options)) say("%s", name.c_str());
}

// The loads of one group, separated by gap tones, the last followed by the trailer tone.
void sendGroup(const std::string& groupText, const RunSetup& setup, GroupPass& pass) {
    const Options& options = setup.options;
    std::vector<std::string> names = imageNames(groupText);
    for (size_t i = 0; i < names.size(); ++i) {
        ImageBytes image = readImage(names[i], setup.image->data());
        if (!outputOpen(setup.output)) createOutput(groupText, setup, pass);
        Analysis analysis = analyzeImage(image, names[i], options, pass.blankPagesForced);
        if (analysis.error) failWithHint(analysis.error->hint, analysis.error->stream, "%s", analysis.error->message.c_str());
        if (i == 0) sendClearingTone(*setup.encoder, setup.choices.clearingSeconds);
        if (pass.record) pass.record->images.push_back(recordOf(names[i], image, analysis.info, samplesDrawn(*setup.encoder)));
        sendLoad(analysis.info, image, setup, !pass.measuring);
        pass.blankPagesForced = analysis.info.blankPagesSent;
        putTone(*setup.encoder, i + 1 < names.size() ? setup.tones.gapTone : setup.tones.trailerTone);
    }
}

// An output written in place cannot be patched afterwards, so its length is measured by a
// silent pass over the group first.
uint64_t measureGroup(const std::string& groupText, const RunSetup& setup, bool blankPagesForced) {
    GroupPass pass{true, 0, blankPagesForced};
    sendGroup(groupText, setup, pass);
    uint64_t dataBytes = setup.output.dataBytes;
    finishOutput(setup.output);
    if (!setup.format.raw && dataBytes > maxWavData) {
        fail(Stream::out, "ERROR: %s would pass the 4 GB size limit of its length fields\n",
             shownOutputName(groupText, setup.options).c_str());
    }
    return dataBytes;
}

// The Supercharger takes a group only when it takes every image of it: a file that
// holds the first part of a multiload game alone could never go on. Sizes are read up to
// an image that cannot be examined, which the conversion then reports. Returns what to
// do about the first image it does not take, or nothing when it takes them all.
std::optional<std::string> superchargerRefuses(const std::string& groupText) {
    for (const std::string& name : imageNames(groupText)) {
        std::error_code error;
        if (!fs::is_regular_file(name, error)) return std::nullopt;
        uintmax_t size = fs::file_size(name, error);
        if (error) return std::nullopt;
        int32_t length = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
        if (!superchargerTakes(length)) return superchargerRefusalHint(name, length);
    }
    return std::nullopt;
}

// Converts one group into `record`; returns whether blank pages are forced after it.
bool convertGroup(const std::string& groupText, const RunSetup& setup, bool blankPagesForced, GroupRecord& record) {
    const Options& options = setup.options;
    record.text = groupText;
    record.output = shownOutputName(groupText, options);
    record.writesFile = !options.toStdout;
    if (showsStatus(options)) say("%s -> ", groupText.c_str());
    if (std::optional<std::string> hint = options.cartType == 's' ? superchargerRefuses(groupText) : std::nullopt) {
        record.status = GroupStatus::skipped;
        record.message = "Invalid file size for Supercharger, skipping";
        say("%s\n", record.message.c_str());
        sayError("romsong: %s\n", hint->c_str());
        return blankPagesForced;
    }
    GroupPass pass{false, 0, blankPagesForced, &record};
    if (writesInPlace(outputNameOf(groupText, options), options.toStdout)) {
        pass.announcedDataBytes = measureGroup(groupText, setup, blankPagesForced);
    }
    sendGroup(groupText, setup, pass);
    record.samples = samplesDrawn(*setup.encoder);
    finishOutput(setup.output);
    return pass.blankPagesForced;
}

}  // namespace

int runConversion(int argc, char** argv) { return convertGroups(parseOptions(argc, argv)); }

int convertGroups(const Options& options, std::vector<uint8_t>* memory) {
    SignalChoices choices = signalChoicesOf(options);
    Waveforms waves = prepareWaveforms(choices);
    OutputFile output;
    output.memory = memory;
    RunSetup setup{options, choices, waves, toneLengthsFor(choices, waves), outputFormatFor(choices), output};
    prepareEncoder(*setup.encoder, setup.waves, choices, output);
    refuseGroupsWithoutImages(options);
    refuseOverwritingImages(options);
    refuseSharedOutputs(options);
    refuseClashingRunFiles(options);
    confirmManyFiles(options);
    if (showsStatus(options)) printSummary(options, setup.waves);
    bool blankPagesForced = options.sendBlankPages != 0;
    std::vector<GroupRecord> records;
    for (const std::string& group : options.groups) {
        GroupRecord& record = records.emplace_back();
        convertRecoverably(options.keepGoing, record,
                           [&] { blankPagesForced = convertGroup(group, setup, blankPagesForced, record); });
        if (showsMeter(options)) clearMeter(meterWidth);
        // after the meter is cleared, so that the line stands where the meter was
        if (options.showTimes && record.status == GroupStatus::converted) {
            printPlayTime(record.output, record.samples, options.outputRate);
        }
    }
    writeRunFiles(options, records);
    if (options.keepGoing) say("%s", summaryLine(records).c_str());
    flushConsole();
    return options.keepGoing ? collectionStatus(records) : 0;
}
