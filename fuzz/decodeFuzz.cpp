// Any samples into the decoding core, at any rate, once, in the pieces the program hands
// it: whole blocks read from a file, or pieces of any size, as the sound card and the page
// give them, gathered into whole blocks. Each load goes through every writer as it ends,
// and the whole report at the end, with the image decoder. The same bytes also go through
// the raw stream reader.
#include <cstring>
#include <vector>

#include "decode/rawStream.h"
#include "decode/recordingDecoder.h"
#include "verify/compareImage.h"
#include "verify/decodeImage.h"
#include "verify/verifyJson.h"
#include "verify/svgPlot.h"
#include "verify/textReport.h"
#include "verify/wholeReport.h"

namespace {

constexpr double rates[] = {8000, 22050, 44100, 48000, 192000};

// Every writer and the image decoder over a report.
void writeEverything(RecordingReport& report) {
    report.name = "fuzz.wav";
    textReportOf(report);
    verifyJsonOf({report});
    svgPlot(report);
    for (const LoadRecord& load : report.loads) {
        if (load.headerRight) imageOf(load);
    }
}

// The samples the input's bytes are: floats as they lie, or signed 8-bit.
std::vector<float> samplesOf(const uint8_t* bytes, size_t count, bool floats) {
    std::vector<float> samples(floats ? count / 4 : count);
    if (floats) {
        // An empty vector's data() may be null, which memcpy must not be handed even for 0 bytes.
        if (!samples.empty()) std::memcpy(samples.data(), bytes, samples.size() * 4);
    } else {
        for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int8_t>(bytes[i]) * (1.0f / 128);
    }
    return samples;
}

// Decodes the frames once, in pieces of at most `most` frames: from `blockFrames` on, read
// as --verify reads a file, whole blocks at a time; below it, fed as --listen and the page
// feed them.
void decode(const std::vector<float>& samples, double rate, int channels, size_t most, RecordingReport& report,
            const LoadSink& sink) {
    auto width = static_cast<size_t>(channels);
    size_t frames = samples.size() / width, at = 0;
    if (most >= blockFrames) {
        SampleSource source{rate, channels, [&](float* out, size_t wanted) {
            size_t part = std::min(wanted, frames - at);
            if (part > 0) std::memcpy(out, samples.data() + at * width, part * width * sizeof(float));
            at += part;
            return part;
        }};
        decodeSource(source, {Channel::automatic, true}, report, sink);
        return;
    }
    RecordingDecoding decoding = startDecoding(rate, channels, {Channel::automatic, true}, report);
    for (; at < frames; at += most) {
        size_t part = std::min(most, frames - at);
        if (!feedDecoding(decoding, samples.data() + at * width, part, report, sink)) break;
    }
    endDecoding(decoding, report, sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: bit 0 float samples (else signed 8-bit), bit 1 stereo, bits 2..4 the rate,
    // bits 5..7 the largest piece, 4 to the power of their value. The rest: the samples.
    uint8_t choice = data[0];
    const uint8_t* bytes = data + 1;
    size_t count = size - 1;
    std::vector<float> samples = samplesOf(bytes, count, choice & 1);
    int channels = choice & 2 ? 2 : 1;
    size_t most = size_t{1} << (choice >> 5 & 7) * 2;

    // Each load as --verify hands it on: written at every detail level and compared with an
    // image it cannot match; then the whole report, its loads gathered, through every writer.
    RecordingReport report;
    report.name = "fuzz.wav";
    Verdict verdict;
    SentLoad image{"a.bin", {}, {0x00}, {{}}};
    std::vector<LoadRecord> loads;
    decode(samples, rates[(choice >> 2 & 7) % 5], channels, most, report,
           [&](const RecordingReport& known, LoadRecord& load, bool ended) {
               Comparison comparison = compareLoad(load, static_cast<int>(verdict.loads), &image);
               for (int detail = verdictOnly; detail <= linePerPage; ++detail) loadText(known, load, 0, detail, &comparison);
               JsonWriter json;
               jsonLoad(json, known, load, diagnoseLoad(known, load, 0, ended), &comparison);
               addLoad(verdict, known, load, ended);
               loads.push_back(std::move(load));
           });
    endText(report, verdict, judgeFile(report, verdict, true), linePerPage);
    report.loads = std::move(loads);
    writeEverything(report);

    RawDecoder raw = makeRawDecoder(true);
    decodeStreamBytes(raw, bytes, count);
    finishStream(raw);
    RecordingReport rawReport;
    rawReport.raw = true;
    rawReport.loads = raw.loads;
    writeEverything(rawReport);
    return 0;
}
