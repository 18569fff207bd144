#include "verify/listen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/console.h"
#include "options/refusalHints.h"
#include "platform/platform.h"
#include "signal/sampleSink.h"
#include "sound/soundCard.h"
#include "verify/fileRun.h"
#include "decode/recordingDecoder.h"
#include "decode/signalEnd.h"

namespace {

// Frames taken from the card at a time: short enough that the meter and an interrupt
// answer at once.
constexpr size_t cardFrames = 2048;
constexpr int meterWidth = 20;
constexpr double meterSeconds = 0.25;  // how often the level is shown again

struct Listening {
    const Options& options;
    int detail;
    FileRun file;  // the signal heard, reported as a recording read is
    SampleSink recording;
    uint64_t frames = 0;
    uint64_t quietFrames = 0;  // in a row, after a load
    size_t shownPages = 0;     // 1 + the pages of the load being read the live line shows; 0 none
    uint64_t meterShownAt = 0;
    float meterPeak = 0;       // the loudest sample since the level was last shown
    bool recordingFull = false;  // the recording reached the 4 GB limit of its length fields
};

// "level -12 dB [##########----------] good": the loudest sample of the last block. Once a
// load has been heard a quiet line is the signal's end, not a level to raise.
std::string meterLine(float peak, bool heard) {
    long decibels = peak > 0 ? std::max(-99L, std::lround(20 * std::log10(peak))) : -99;
    int filled = static_cast<int>(std::clamp((decibels + 60) * meterWidth / 60, 0L, long(meterWidth)));
    const char* verdict = "good";
    if (peak >= fullScale) verdict = "clipping: lower the level";
    if (peak < quietPeak) verdict = heard ? "quiet" : "too quiet: raise the level";
    return formatted("level %3ld dB [%s%s] %s", decibels, std::string(filled, '#').c_str(),
                     std::string(meterWidth - filled, '-').c_str(), verdict);
}

// The recording as the card gave it, in 16-bit samples.
void keep(SampleSink& recording, const float* samples, size_t count) {
    auto* bytes = reserveSamples(recording, count * 2);
    for (size_t i = 0; i < count; ++i) {
        auto sample = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 32767.0f / 32768) * 32768));
        bytes[2 * i] = static_cast<uint8_t>(sample & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
    }
    commitSamples(recording, count * 2);
}

// Reports each load as it ends, in place of the live line.
LoadSink loadSink(Listening& listening) {
    return [&listening](const RecordingReport& known, LoadRecord& load, bool signalEnded) {
        if (listening.detail > verdictOnly) clearLiveLine();
        listening.file.take(known, load, signalEnded);
        listening.shownPages = 0;
    };
}

// The live line: the level before a load, the pages of the load being read.
void showProgress(Listening& listening, const RecordingDecoding& decoding, float peak) {
    const FileRun& file = listening.file;
    if (const LoadRecord* load = loadBeingRead(decoding)) {
        if (load->pages.size() + 1 == listening.shownPages) return;
        listening.shownPages = load->pages.size() + 1;
        // The page being read, counted from 1 as --play and --verify count them.
        size_t page = load->pages.size() + 1;
        if (load->pagesExpected > 0) page = std::min(page, static_cast<size_t>(load->pagesExpected));
        drawLiveLine(formatted("load %zu: page %zu of %d", file.verdict.loads + 1, page, load->pagesExpected));
    } else {
        listening.meterPeak = std::max(listening.meterPeak, peak);
        if (static_cast<double>(listening.frames - listening.meterShownAt) < meterSeconds * file.report.sampleRate) return;
        drawLiveLine(meterLine(listening.meterPeak, file.verdict.loads > 0));
        listening.meterShownAt = listening.frames;
        listening.meterPeak = 0;
    }
}

// Whether the signal has ended: a load has begun, and the line has been quiet since (a load
// cut short ends so too).
bool signalEnded(Listening& listening, const RecordingDecoding& decoding, float peak, size_t count) {
    const FileRun& file = listening.file;
    bool begun = file.verdict.loads > 0 || loadBeingRead(decoding);
    return ::signalEnded(listening.quietFrames, begun, peak, file.report.level.peak, count, file.report.sampleRate);
}

void openRecording(Listening& listening, int32_t rate) {
    const Options& options = listening.options;
    if (options.outName.empty()) return;
    // Its length is known only at the end, so it is written where it can be patched.
    OutputPlace place = placeOutput(options.outName);
    if (options.toStdout || place.placement != Placement::throughTemporary) {
        fail(Stream::out, "ERROR: --listen -o keeps the recording in a file, and %s is none\n", options.outName.c_str());
    }
    PlacedOutput target{options.outName, place, codecOfName(options.outName)};
    openOutput(listening.recording, target, OutputFormat{false, rate, 1, 16}, 0);
}

// Whether a block more would take a WAV recording past the 4 GB its length fields hold: the
// listening ends there, and the recording kept so far is a whole file.
bool recordingFullAt(const SampleSink& recording, size_t frames) {
    return outputOpen(recording) && recording.codec == Codec::wav && recording.dataBytes + 2 * frames > maxWavData;
}

// The recording is kept when it holds samples; one with none (Ctrl-C as it opened) leaves
// the file of its name as it was, and says so.
void finishRecording(Listening& listening) {
    SampleSink& recording = listening.recording;
    if (!outputOpen(recording)) return;
    const char* name = listening.options.outName.c_str();
    if (recording.dataBytes == 0) {
        abandonOutput(recording);
        sayError("romsong: no sample was recorded: %s %s\n", name, fileIdOf(name) ? "is as it was" : "was not written");
        return;
    }
    finishOutput(recording);
    if (listening.recordingFull) {
        sayError("romsong: %s reached the 4 GB size limit of its length fields: the listening ended there\n", name);
    }
}

// The card's input as the decoder's source: of a stereo input the left channel, a piece at
// a time, kept in the recording as it arrives; none more once Ctrl-C is pressed or the
// recording is full.
SampleSource cardSource(Listening& listening, SoundStream& input, int32_t rate) {
    static_assert(cardFrames <= blockFrames, "a piece from the card fits what the decoder asks for");
    auto channels = static_cast<size_t>(soundChannels(input));
    SampleSource source{static_cast<double>(rate), 1, {}};
    std::vector<float> frames(cardFrames * channels);
    source.read = [&listening, &input, channels, frames](float* block, size_t) mutable {
        if (interruptAsked()) return size_t{0};
        std::string why;
        if (!recordSamples(input, frames.data(), cardFrames, why)) fail(Stream::out, "ERROR: unable to listen: %s\n", why.c_str());
        for (size_t i = 0; i < cardFrames; ++i) block[i] = frames[i * channels];
        listening.recordingFull = recordingFullAt(listening.recording, cardFrames);
        if (listening.recordingFull) return size_t{0};
        if (outputOpen(listening.recording)) keep(listening.recording, block, cardFrames);
        return cardFrames;
    };
    return source;
}

// After each piece: the live line, and whether the signal has ended.
PieceWatch watchPieces(Listening& listening) {
    return [&listening](const RecordingDecoding& decoding, const float* block, size_t count) {
        SignalLevel level;
        measureLevel(level, block, count);
        listening.frames += count;
        if (listening.detail > verdictOnly) showProgress(listening, decoding, level.peak);
        return !signalEnded(listening, decoding, level.peak, count);
    };
}

}  // namespace

int listenAndVerify(const Options& options) {
    int32_t rate = options.outputRate;
    catchInterrupt();
    std::string why;
    // Of a stereo input the left channel: every signal this program writes has it there,
    // and a mono plug in a stereo socket gives it there; a mix of the two would cancel a
    // signal written --stereo=opposite.
    SoundStreamPointer input = openSoundStream(Direction::record, options.device, rate, 2, 16, why);
    if (!input) failWithHint(refusalHints::noSuchDevice, Stream::out, "ERROR: unable to listen: %s\n", why.c_str());
    int detail = std::min(options.detail, linePerPage);
    Listening listening{options, detail, {{detail}, {}, {}, false, {}, {}}, {}};
    RecordingReport& report = listening.file.report;
    report.name = soundDeviceName(*input);
    // The head line is told before the first sample: the card's rate, its one channel read.
    report.sampleRate = rate;
    report.channels = 1;
    openRecording(listening, rate);
    listening.file.start(report);
    if (detail > verdictOnly && soundChannels(*input) == 2) say("stereo input, left channel read\n");
    if (detail > verdictOnly) say("Ctrl-C ends the listening\n");
    // Read as --verify reads a file of the same samples: it stops after a long stretch with no
    // load, or a tone that goes on after one.
    decodeSource(cardSource(listening, *input, rate), {Channel::left, true}, report, loadSink(listening),
                 watchPieces(listening));
    input.reset();
    if (listening.detail > verdictOnly) clearLiveLine();
    Totals totals;
    VerifyStatus status = listening.file.finish(totals);
    finishRecording(listening);
    return status;
}
