// Any bytes as a sound file, read through libsndfile's in-memory input, then decoded as
// verify decodes a file: as audio when the library opens it, else as a raw stream.
#include "decode/rawStream.h"
#include "decode/recordingDecoder.h"
#include "recording/soundFile.h"
#include "verify/wholeReport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reason;
    RecordingReport report;
    if (SoundFilePointer sound = openSoundMemory(data, size, reason)) {
        SampleSource source = sourceOf(*sound);
        if (source.sampleRate < lowestRate || source.sampleRate > highestRate) return 0;
        decodeSource(source, {Channel::automatic, true}, report);
    } else {
        RawDecoder raw = makeRawDecoder(true);
        decodeStreamBytes(raw, data, size);
        finishStream(raw);
        report.raw = true;
        report.loads = raw.loads;
    }
    report.name = "fuzz.wav";
    textReportOf(report);
    return 0;
}
