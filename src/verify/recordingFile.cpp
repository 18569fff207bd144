#include "verify/recordingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "console/console.h"
#include "console/fileName.h"
#include "console/shellWord.h"
#include "image/schemes.h"
#include "platform/platform.h"
#include "recording/fileKind.h"
#include "recording/ffmpegFile.h"
#include "decode/rawStream.h"
#include "recording/soundFile.h"

namespace {

constexpr size_t rawBlock = 1 << 16;
constexpr size_t headSize = 12;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// A raw stream opens with the clearing tone's first cycle, which starts at the middle
// value 0x80 and moves off it, or (with no clearing tone) with the header tone's 0x55s.
bool beginsAsRawStream(const uint8_t* head, size_t size) {
    if (size < 2) return false;
    return (head[0] == 0x80 && head[1] != 0x80) || (head[0] == toneByte && head[1] == toneByte);
}

// Whether the file starts like a sound file format: one the library could not open is
// damaged or of a kind it does not read.
bool looksLikeSoundFile(const uint8_t* head, size_t size) {
    static const char* const magics[] = {"RIFF", "RIFX", "RF64", "FORM", "fLaC", "OggS", "ID3", ".snd", "caff"};
    for (const char* magic : magics) {
        size_t length = std::strlen(magic);
        if (size >= length && std::memcmp(head, magic, length) == 0) return true;
    }
    return size >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;  // an MP3 frame
}

constexpr size_t textBlock = 512;

// Whether the file starts like a recording of a phone or a browser, which FFmpeg's
// libraries read: an MP4 box (M4A, 3GP), Matroska (WebM), AMR or bare AAC; or Ogg, for
// the codecs inside it that libsndfile does not read.
bool looksLikeMediaFile(const uint8_t* head, size_t size) {
    static const char* const magics[] = {"\x1A\x45\xDF\xA3", "#!AMR", "OggS"};
    for (const char* magic : magics) {
        size_t length = std::strlen(magic);
        if (size >= length && std::memcmp(head, magic, length) == 0) return true;
    }
    bool mp4Box = size >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0;
    bool aac = size >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0;  // an ADTS frame
    return mp4Box || aac;
}

// Why a file that is no sound file the libraries open and no raw stream is not read: what
// it is, when that shows, else how to convert audio of another format. `head` holds its
// first bytes; `media`: it starts like a phone's recording, which this build cannot read.
std::string notARecording(const std::string& name, long long size, const uint8_t* head, size_t got, bool media) {
    const char* recording = "this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw streams";
    if (std::optional<std::string> kind = kindOfFile(head, got)) return name + " is " + *kind + ", not a recording: " + recording;
    if (size > 0 && size <= maxImageSize && cuttleCartTakes(static_cast<int32_t>(size))) {
        return name + " is a cartridge image, not a recording: romsong " + shellWord(name) + " makes its audio";
    }
    if (isText(head, got)) return name + " is a text file, not a recording: " + recording;
    std::string wav = std::filesystem::path(name).replace_extension(".wav").string();
    if (wav == name) wav = std::filesystem::path(name).replace_extension().string() + "-audio.wav";
    std::string lacking = media ? " (built without FFmpeg's libraries, it reads no M4A, 3GP, Opus or WebM)" : "";
    return name + ": " + recording + lacking + "; convert it first, e.g. ffmpeg -i " + shellWord(name) + " " + shellWord(wav);
}

// The raw stream after its first `got` bytes, which are in `head`.
void decodeRaw(std::FILE* file, const uint8_t* head, size_t got, bool keepData, RecordingReport& report,
               const LoadSink& sink) {
    report.raw = true;
    RawDecoder decoder = makeRawDecoder(keepData);
    decodeStreamBytes(decoder, head, got);
    uint64_t lastLoad = 0;
    std::vector<uint8_t> block(rawBlock);
    while (size_t count = std::fread(block.data(), 1, block.size(), file)) {
        decodeStreamBytes(decoder, block.data(), count);
        // Random bytes begin a load now and then; only one that is being read or that brought
        // a page right counts as a load begun, so that noise ends the reading too.
        bool pageRight = std::any_of(decoder.loads.begin(), decoder.loads.end(), [](const LoadRecord& load) {
            return std::any_of(load.pages.begin(), load.pages.end(), [](const PageRecord& page) { return page.checksumRight; });
        });
        if (decoder.reading || pageRight) lastLoad = decoder.offset;
        report.bytes = decoder.offset;
        handOnLoads(decoder.loads, report, sink, false);
        if (decoder.offset - lastLoad > noLoadBytes) {
            report.stoppedEarly = true;
            break;
        }
    }
    if (std::ferror(file)) report.error = "cannot read " + report.name + ": " + std::strerror(errno);
    finishStream(decoder);
    report.bytes = decoder.offset;
    handOnLoads(decoder.loads, report, sink, !decoder.loads.empty() && decoder.loads.back().cutShort);
}

void decodeAudio(const SampleSource& source, DecodeConfig config, RecordingReport& report, const LoadSink& sink) {
    if (source.sampleRate < lowestRate || source.sampleRate > highestRate) {
        report.error = formatted("cannot read %s: its sample rate of %.0f Hz is outside %.0f to %.0f Hz",
                                 report.name.c_str(), source.sampleRate, lowestRate, highestRate);
        return;
    }
    decodeSource(source, config, report, sink);
}

// A file the sound libraries did not open, by its first bytes: a raw stream, a phone's
// recording, or what it is that is no recording. `once`: a pipe or a device; `reason`: why
// the library did not open it.
void readByBytes(std::FILE* file, const std::string& path, bool once, std::string reason, DecodeConfig config,
                 RecordingReport& report, const LoadSink& sink) {
    uint8_t head[headSize] = {};
    size_t got = std::fread(head, 1, sizeof head, file);
    bool phoneForm = looksLikeMediaFile(head, got), readableMedia = phoneForm && readsMediaFiles();
    if (std::ferror(file)) {
        report.error = "cannot read " + report.name + ": " + std::strerror(errno);
    } else if (got == 0 && !once) {
        report.error = "cannot read " + report.name + ": the file is empty";
    } else if (endsWithExtension(report.name, ".raw") || beginsAsRawStream(head, got)) {
        decodeRaw(file, head, got, config.keepData, report, sink);
    } else if (once) {
        report.error = "cannot read " + report.name + ": a pipe or device is read only once, and this one does not begin as a "
                       "raw stream; save the recording to a file and verify that";
    } else if (MediaFilePointer media = readableMedia ? openMediaFile(path, reason) : nullptr) {
        decodeAudio(sourceOf(*media), config, report, sink);
    } else if (looksLikeSoundFile(head, got) || readableMedia) {
        report.error = "cannot read " + report.name + ": not a sound file this program reads (" + reason + ")";
    } else {
        uint8_t text[textBlock];
        std::fseek(file, 0, SEEK_SET);
        size_t read = std::fread(text, 1, sizeof text, file);
        std::fseek(file, 0, SEEK_END);
        report.error = notARecording(report.name, std::ftell(file), text, read, phoneForm);
    }
}

}  // namespace

void readRecording(const std::string& name, DecodeConfig config, RecordingReport& report, const LoadSink& sink) {
    report.name = name;
    // "-" is standard input: redirected from a file, that file, read as any other; a pipe
    // goes to the library alone, which reads the sound files it can from one.
    bool standardInput = name == "-";
    bool pipedIn = standardInput && isSpecialFile("/dev/stdin");
    std::string path = standardInput && !pipedIn ? "/dev/stdin" : name;
    // A pipe or a device gives its bytes once: it is not handed to the library, which
    // would take them and leave nothing to read again.
    bool once = !standardInput && isSpecialFile(name);
    std::string reason;
    if (!once) {
        SoundFilePointer sound = openSoundFile(path, reason);
        if (sound) return decodeAudio(sourceOf(*sound), config, report, sink);
    }
    if (pipedIn) {
        report.error = "cannot read -: no sound file that can be read from a pipe (" + reason + "); pipe a raw stream "
                       "to /dev/stdin, or save the recording to a file and verify that";
        return;
    }
    FilePointer file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        report.error = "cannot read " + name + ": " + std::strerror(errno);
        return;
    }
    readByBytes(file.get(), path, once, reason, config, report, sink);
}
