// Any samples into the decoding core, at any rate, in blocks of any size, then through
// every writer of its report and the image decoder. The same bytes also go through the
// raw stream reader.
#include <cstring>
#include <vector>

#include "verify/compareImage.h"
#include "verify/decodeImage.h"
#include "verify/verifyJson.h"
#include "decode/rawStream.h"
#include "decode/recordingDecoder.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // First byte: bit 0 float samples (else signed 8-bit), bit 1 stereo, bits 2..4 the rate,
    // bits 5..7 the largest block. The rest: the samples.
    uint8_t choice = data[0];
    const uint8_t* bytes = data + 1;
    size_t count = size - 1;
    std::vector<float> samples;
    if (choice & 1) {
        samples.resize(count / 4);
        std::memcpy(samples.data(), bytes, samples.size() * 4);
    } else {
        for (size_t i = 0; i < count; ++i) samples.push_back(static_cast<int8_t>(bytes[i]) / 128.0f);
    }
    int channels = choice & 2 ? 2 : 1;
    size_t most = size_t{1} << (choice >> 5 & 7) * 2;
    size_t at = 0;
    SampleSource source{rates[(choice >> 2 & 7) % 5], channels, [&](float* out, size_t frames) {
        size_t part = std::min({frames, most, (samples.size() - at) / static_cast<size_t>(channels)});
        std::memcpy(out, samples.data() + at, part * static_cast<size_t>(channels) * sizeof(float));
        at += part * static_cast<size_t>(channels);
        return part;
    }};
    RecordingReport report;
    decodeSource(source, {Channel::automatic, true}, report);
    writeEverything(report);

    // Again as --verify reads a file: each load handed on as it ends, written at every
    // detail level and compared with an image it cannot match.
    at = 0;
    RecordingReport streamed;
    streamed.name = "fuzz.wav";
    Verdict verdict;
    SentLoad image{"a.bin", {}, {0x00}, {{}}};
    decodeSource(source, {Channel::automatic, true}, streamed, [&](const RecordingReport& known, LoadRecord& load, bool ended) {
        Comparison comparison = compareLoad(load, static_cast<int>(verdict.loads), &image);
        for (int detail = verdictOnly; detail <= linePerPage; ++detail) loadText(known, load, 0, detail, &comparison);
        JsonWriter json;
        jsonLoad(json, known, load, diagnoseLoad(known, load, 0, ended), &comparison);
        addLoad(verdict, known, load, ended);
    });
    endText(streamed, verdict, judgeFile(streamed, verdict, true), linePerPage);

    RawDecoder raw = makeRawDecoder(true);
    decodeStreamBytes(raw, bytes, count);
    finishStream(raw);
    RecordingReport rawReport;
    rawReport.raw = true;
    rawReport.loads = raw.loads;
    writeEverything(rawReport);
    return 0;
}
