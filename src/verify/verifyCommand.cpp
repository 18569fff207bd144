#include "verify/verifyCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "options/usage.h"
#include "platform/platform.h"
#include "verify/decodeImage.h"
#include "console/console.h"
#include "verify/jsonReport.h"
#include "verify/rawStream.h"
#include "verify/recordingDecoder.h"
#include "verify/soundFile.h"
#include "verify/svgPlot.h"
#include "verify/textReport.h"
#include "verify/verifyOutputs.h"

namespace {

namespace fs = std::filesystem;


constexpr double lowestRate = 8000, highestRate = 192000;
constexpr size_t rawBlock = 1 << 16;

struct Request {
    bool decode = false;
    bool json = false;
    std::string plotName;
    Channel channel = Channel::automatic;
    std::string outName;
    std::vector<std::string> files;
};

enum Status { allVerified = 0, notVerified = 1, unreadable = 2 };

// The options that take the next argument as their value.
bool takesValue(const std::string& arg) { return arg == "--plot" || arg == "--channel"; }

std::optional<Channel> channelNamed(const std::string& name) {
    if (name == "left") return Channel::left;
    if (name == "right") return Channel::right;
    if (name == "mix") return Channel::mix;
    return std::nullopt;
}

// The request, or a message saying what is wrong with the command line.
std::optional<Request> parseRequest(int argc, char** argv, std::string& problem) {
    Request request;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (takesValue(arg) && i + 1 >= argc) {
            problem = arg + " needs a value";
            return std::nullopt;
        }
        if (arg == "--verify") continue;
        if (arg == "--decode") {
            request.decode = true;
        } else if (arg == "--json") {
            request.json = true;
        } else if (arg == "--plot") {
            request.plotName = argv[++i];
        } else if (arg == "--channel") {
            auto channel = channelNamed(argv[++i]);
            if (!channel) {
                problem = "--channel takes left, right or mix, not " + std::string(argv[i]);
                return std::nullopt;
            }
            request.channel = *channel;
        } else if (arg.rfind("-o", 0) == 0 && arg.size() > 2) {
            request.outName = arg.substr(2);
        } else if (arg.size() > 1 && arg[0] == '-') {
            problem = "unknown option " + arg;
            return std::nullopt;
        } else {
            request.files.push_back(arg);
        }
    }
    if (request.files.empty()) problem = "no file named";
    if (!request.outName.empty() && (!request.decode || request.files.size() != 1)) problem = "-o names the output of --decode with one file";
    if (!request.plotName.empty() && request.files.size() != 1) problem = "--plot draws one file";
    if (!problem.empty()) return std::nullopt;
    return request;
}

// Whether the file starts like a sound file format, so that a file the library cannot
// open is one it cannot read rather than a raw stream.
bool looksLikeSoundFile(const uint8_t* head, size_t size) {
    static const char* const magics[] = {"RIFF", "RIFX", "RF64", "FORM", "fLaC", "OggS", "ID3", ".snd", "caff"};
    for (const char* magic : magics) {
        size_t length = std::strlen(magic);
        if (size >= length && std::memcmp(head, magic, length) == 0) return true;
    }
    return size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;  // an MP3 frame
}

RecordingReport decodeRaw(std::FILE* file, bool keepData) {
    RecordingReport report;
    report.raw = true;
    RawDecoder decoder = makeRawDecoder(keepData);
    std::vector<uint8_t> block(rawBlock);
    while (size_t got = std::fread(block.data(), 1, block.size(), file)) decodeStreamBytes(decoder, block.data(), got);
    if (std::ferror(file)) report.error = std::strerror(errno);
    finishStream(decoder);
    report.bytes = decoder.offset;
    report.loads = std::move(decoder.loads);
    return report;
}

RecordingReport readRecording(const std::string& name, const Request& request) {
    RecordingReport report;
    std::string reason;
    if (SoundFilePointer sound = openSoundFile(name, reason)) {
        SampleSource source = sourceOf(*sound);
        if (source.sampleRate < lowestRate || source.sampleRate > highestRate) {
            report.error = formatted("its sample rate of %.0f Hz is outside 8000 to 192000 Hz", source.sampleRate);
        } else {
            decodeSource(source, request.channel, request.decode, report);
        }
    } else if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
        uint8_t head[4] = {};
        size_t got = std::fread(head, 1, sizeof head, file);
        if (std::ferror(file)) {
            report.error = std::strerror(errno);
        } else if (looksLikeSoundFile(head, got)) {
            report.error = "not a sound file this program reads (" + reason + ")";
        } else {
            std::rewind(file);
            report = decodeRaw(file, request.decode);
        }
        std::fclose(file);
    } else {
        report.error = std::strerror(errno);
    }
    report.name = name;
    return report;
}

std::string notSentList(const DecodedImage& image) {
    std::string list;
    for (uint8_t pageAndBank : image.notSent) {
        list += formatted("%s%02X (bank %d page %d)", list.empty() ? "" : ", ", pageAndBank, bankOf(pageAndBank),
                          pageOf(pageAndBank));
    }
    return list;
}

std::string imageBase(const RecordingReport& report, const Request& request) {
    if (!request.outName.empty()) return request.outName;
    fs::path input(report.name);
    return (input.parent_path() / (input.stem().string() + ".bin")).string();
}

// Every file the recording's run would write: its images (each name once) and its plot.
std::vector<std::string> outputsOf(const RecordingReport& report, const Request& request) {
    std::vector<std::string> names;
    if (request.decode) names = decodedImageNames(imageBase(report, request), report.loads.size());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (!request.plotName.empty()) names.push_back(request.plotName);
    return names;
}

// Writes one image per load that has a header record; returns false when one could not be
// written. Loads that share a name (standard output, a device) are written there together.
bool writeImages(const RecordingReport& report, const Request& request, std::FILE* messages) {
    std::vector<std::string> names = decodedImageNames(imageBase(report, request), report.loads.size());
    bool allWritten = true;
    std::vector<uint8_t> together;
    for (size_t i = 0; i < report.loads.size(); ++i) {
        const LoadRecord& load = report.loads[i];
        if (!load.headerRight) {
            std::fprintf(messages, "load %zu: header record not read right, no image written\n", i + 1);
            continue;
        }
        DecodedImage image = imageOf(load);
        together.insert(together.end(), image.bytes.begin(), image.bytes.end());
        bool last = i + 1 == names.size() || names[i + 1] != names[i];
        if (last) {
            std::string problem = writeOutputFile(names[i], together, !request.outName.empty());
            together.clear();
            if (!problem.empty()) {
                std::fprintf(stderr, "romsong: cannot write %s: %s\n", names[i].c_str(), problem.c_str());
                allWritten = false;
                continue;
            }
        }
        std::fprintf(messages, "load %zu -> %s: %zu-byte %s\n", i + 1, names[i].c_str(), image.bytes.size(),
                     image.loadImage ? "load image" : "cartridge image");
        if (!image.notSent.empty()) {
            std::fprintf(messages, "  pages not sent, filled with %02X: %s\n", blankFill, notSentList(image).c_str());
        }
    }
    return allWritten;
}

}  // namespace

bool wantsVerifyCommand(int argc, char** argv) {
    for (int i = 1; i < argc && argv[i][0] == '-' && argv[i][1] != '\0'; ++i) {
        std::string arg = argv[i];
        if (arg == "--verify" || arg == "--decode") return true;
        if (takesValue(arg)) ++i;
    }
    return false;
}

int runVerifyCommand(int argc, char** argv) {
    std::string problem;
    std::optional<Request> request = parseRequest(argc, argv, problem);
    if (!request) {
        std::fprintf(stderr, "romsong: %s\n%s", problem.c_str(), verifyUsage);
        return unreadable;
    }
    // A plot or an image on standard output takes it as the audio of a conversion does: the
    // text report goes to standard error. With --json the document alone goes to standard output.
    bool dataOnStdout = (!request->plotName.empty() && isStandardOutput(request->plotName)) ||
                        (request->decode && !request->outName.empty() && isStandardOutput(request->outName));
    if (dataOnStdout && request->json) {
        std::fprintf(stderr, "romsong: --json and the %s both need standard output; nothing written\n",
                     isStandardOutput(request->plotName) ? "plot" : "image");
        return unreadable;
    }
    std::FILE* text = dataOnStdout ? stderr : stdout;
    std::FILE* messages = request->json || dataOnStdout ? stderr : stdout;
    int status = allVerified;
    std::vector<RecordingReport> reports;
    for (const std::string& name : request->files) {
        RecordingReport report = readRecording(name, *request);
        if (!report.error.empty()) {
            std::fprintf(stderr, "romsong: cannot read %s: %s\n", name.c_str(), report.error.c_str());
            status = unreadable;
            reports.push_back(std::move(report));
            continue;
        }
        // Nothing is written when one of the files would take the place of another.
        if (std::string clash = outputClash(outputsOf(report, *request), request->files); !clash.empty()) {
            std::fprintf(stderr, "romsong: %s; nothing written\n", clash.c_str());
            return unreadable;
        }
        if (!request->json) std::fputs(textReport(report).c_str(), text);
        if (!verified(report)) status = std::max<int>(status, notVerified);
        if (request->decode && !writeImages(report, *request, messages)) status = unreadable;
        if (!request->plotName.empty()) {
            std::string plot = svgPlot(report);
            std::string why = writeOutputFile(request->plotName, std::vector<uint8_t>(plot.begin(), plot.end()), true);
            if (!why.empty()) {
                std::fprintf(stderr, "romsong: cannot write %s: %s\n", request->plotName.c_str(), why.c_str());
                status = unreadable;
            }
        }
        reports.push_back(std::move(report));
    }
    if (request->json) std::fputs(jsonReport(reports).c_str(), stdout);
    if (std::string lost = standardOutputLoss(); !lost.empty()) {
        std::fprintf(stderr, "romsong: standard output: %s\n", lost.c_str());
        status = std::max<int>(status, notVerified);
    }
    return status;
}
