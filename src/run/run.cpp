#include "run/run.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>

#include "image/identify.h"
#include "image/pageMap.h"
#include "image/schemes.h"
#include "options/processParms.h"
#include "queue/queue.h"
#include "run/console.h"
#include "run/report.h"
#include "signal/container.h"
#include "signal/loadStream.h"
#include "signal/waveforms.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole image into fileBuffer (at most its first 65536 bytes) and returns its
// length. Its pages are taken from fileBuffer afterwards, so the file is closed at once.
int32_t readImage(const std::string& name) {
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
    size_t got = std::fread(fileBuffer.data(), 1, wanted, file);
    bool broken = length < 0 || got != wanted || std::ferror(file);
    std::fclose(file);
    if (broken) fail(Stream::out, "ERROR: unable to read .bin file %s\n", name.c_str());
    return static_cast<int32_t>(std::min<long>(length, INT32_MAX));
}

// The Supercharger puts a 2K image into its bank 2 and a 4K image into banks 1 and 2.
int bankOffsetOf(const ImageInfo& info, const Parms& parms) {
    if (parms.cartType != 's') return 0;
    if (info.size == 2048) return 2;
    if (info.size == 4096) return 1;
    return 0;
}

void sendPages(const ImageInfo& info, const Parms& parms, int bankOffset) {
    for (int page = 0; page < info.totalPages; ++page) {
        if (emptyPage[page] && !parms.forceBlank) continue;
        const uint8_t* bytes = getPage(page);
        uint8_t pageAndBank = info.hasHeaderPage ? pageList[page] : pageAndBankByte(page, bankOffset);
        if (parms.detail == 1 || parms.detail == 2) drawMeter(page, info.sentPages, meterWidth);
        if (parms.detail > 2) printPageDetail(pageAndBank, pageChecksum(pageAndBank, bytes));
        putPageRecord(pageAndBank, bytes, parms);
    }
}

// One load: header tone, sync byte, header record and the page records of one image.
void sendLoad(ImageInfo& info, const std::string& name, Parms& parms, bool notFirstLoad) {
    int bankOffset = bankOffsetOf(info, parms);
    if (isNativeLoadImage(info.size)) {
        prepareNativeImage(info, parms, name.c_str());
    } else {
        chooseScheme(info, parms.bankSwitch);
    }
    scanBlankPages(info);
    // Pacing counts the pages with data, even when blank pages are forced below.
    Pacing pacing = computePacing(info.sentPages);
    if (!notFirstLoad) putClearingTone(parms);
    putHeaderTone(parms);
    identifyImage(info, parms);
    if (parms.forceBlank) info.sentPages = info.totalPages;
    chooseControlByte(info, parms);
    chooseStartAddress(info, parms);
    if (parms.multiLoadSet) info.multiLoad = static_cast<uint8_t>(parms.multiLoadByte);
    putHeaderRecord(info, pacing, parms);
    if (parms.detail > 0) say("\n");
    if (parms.detail > 1) printDiagnostics(info);
    sendPages(info, parms, bankOffset);
}

// The output's name as the user knows it, in the status line and in messages.
std::string shownOutputName(const std::string& groupText, const Parms& parms) {
    return parms.toStdout ? "(standard output)" : outputNameOf(groupText, parms);
}

void createOutput(const std::string& groupText, const Parms& parms) {
    if (parms.groupCount >= 2) say("Fname: %s Ext: %s\n", baseNameOf(groupText).c_str(), "");
    std::string wavName = shownOutputName(groupText, parms);
    if (parms.detail > 0) say("%s", wavName.c_str());
    openOutput(wavName, parms.toStdout);
    putHeader(parms);
}

// The loads of one group, separated by gap tones, the last followed by the trailer tone.
void sendGroup(const std::string& groupText, Parms& parms) {
    std::vector<std::string> names = imageNames(groupText);
    for (size_t i = 0; i < names.size(); ++i) {
        ImageInfo info;
        info.size = readImage(names[i]);
        if (parms.cartType == 's' && !superchargerTakes(info.size)) {
            say("Invalid file size for Supercharger, skipping\n");
            return;
        }
        if (!outputOpen()) createOutput(groupText, parms);
        sendLoad(info, names[i], parms, i > 0);
        if (i + 1 < names.size()) {
            putGapTone(parms);
        } else {
            putTrailerTone(parms);
        }
    }
}

// An output written in place cannot be patched afterwards, so its length is measured by a
// silent pass over the group first.
void measureGroup(const std::string& groupText, Parms& parms) {
    int32_t forceBlank = parms.forceBlank;  // an MB image of the group must not reach the real pass early
    consoleMuted = true;
    openMeasure();
    sendGroup(groupText, parms);
    finishOutput(parms);
    consoleMuted = false;
    parms.forceBlank = forceBlank;
    if (!parms.rawOutput && flength > maxWavData) {
        fail(Stream::out, "ERROR: %s would pass the 4 GB size limit of its length fields\n",
             shownOutputName(groupText, parms).c_str());
    }
    announceLength(flength);
    flength = 0;
}

void convertGroup(const std::string& groupText, Parms& parms) {
    if (parms.detail > 0) say("%s -> ", groupText.c_str());
    flength = 0;
    wavFlength = 0;
    if (writesInPlace(outputNameOf(groupText, parms), parms.toStdout)) measureGroup(groupText, parms);
    sendGroup(groupText, parms);
    finishOutput(parms);
}

// A path's identity for comparison, whether the file exists yet or not.
std::string fileKey(const std::string& path) {
    std::error_code error;
    fs::path key = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : key.string();
}

bool isImageOfRun(const std::string& output, const Parms& parms) {
    std::error_code error;
    for (const QNode* group = parms.groups; group; group = group->next) {
        for (const std::string& image : imageNames(group->fileName)) {
            if (fs::equivalent(output, image, error)) return true;
        }
    }
    return false;
}

// Refuses a run in which an output file would replace one of its own images.
void refuseOverwritingImages(const Parms& parms) {
    if (parms.toStdout) return;
    std::set<std::string> imageKeys;
    for (const QNode* group = parms.groups; group; group = group->next) {
        for (const std::string& name : imageNames(group->fileName)) imageKeys.insert(fileKey(name));
    }
    for (const QNode* group = parms.groups; group; group = group->next) {
        std::string output = outputNameOf(group->fileName, parms);
        bool clash = imageKeys.count(fileKey(output)) > 0;
        // Another path can reach the same file only through a hard link.
        std::error_code error;
        if (!clash && fs::is_regular_file(output, error) && fs::hard_link_count(output, error) > 1) {
            clash = isImageOfRun(output, parms);
        }
        if (clash) fail(Stream::out, "ERROR: output file %s is also an image of this run; nothing written\n", output.c_str());
    }
}

// Five or more files are made only when the user says so.
void confirmManyFiles(const Parms& parms) {
    if (parms.groupCount <= 4 || parms.assumeYes) return;
    sayError("Warning! %d .wav files will be created, Continue? (Y/N)", parms.groupCount);
    std::fflush(errorOut);
    int answer = std::getchar();
    if (answer != 'y' && answer != 'Y') endProcess(1);
}

}  // namespace

std::vector<std::string> imageNames(const std::string& groupText) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= groupText.size()) {
        size_t plus = groupText.find('+', start);
        if (plus == std::string::npos) plus = groupText.size();
        if (plus > start) names.push_back(groupText.substr(start, plus - start));
        start = plus + 1;
    }
    return names;
}

std::string baseNameOf(const std::string& groupText) {
    std::vector<std::string> names = imageNames(groupText);
    if (names.empty()) return "";
    const std::string& path = names.front();
    size_t lastPart = path.rfind('/');
    lastPart = lastPart == std::string::npos ? 0 : lastPart + 1;
    // The extension starts at the first '.' of the last component; a leading '.' is not one.
    size_t dot = path.find('.', lastPart + 1);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string outputNameOf(const std::string& groupText, const Parms& parms) {
    if (parms.toStdout) return "";
    if (parms.groupCount >= 2) return parms.outPrefix + baseNameOf(groupText) + ".wav";
    return parms.outName.empty() ? baseNameOf(groupText) + ".wav" : parms.outName;
}

int runConversion(int argc, char** argv) {
    Parms parms;
    processParms(argc, argv, parms);
    return convertGroups(parms);
}

int convertGroups(Parms& parms) {
    prepareWaveforms(parms);
    computeToneLengths(parms);
    refuseOverwritingImages(parms);
    confirmManyFiles(parms);
    if (parms.detail > 0) printSummary(parms);
    while (parms.groups) {
        convertGroup(parms.groups->fileName, parms);
        parms.groups = delq(parms.groups);
        if (parms.detail == 1 || parms.detail == 2) clearMeter(meterWidth);
    }
    std::fflush(consoleOut);
    return 0;
}
