#include "decode/retryPlan.h"

#include <array>

#include "decode/loadDetector.h"

namespace {

// The bands a failing record is read again under in turn when decoding, less the one it
// was read under, until it reads right: the two loads are read with first. Under noise
// 13 dB below a -k file, 29 or 30 of 30 seeds decode with seven bands and 27 to 29 with
// two (bench/reach).
constexpr std::array<float, 7> retryBands{loadBand, unsmoothedBand, 0.05f, 0.11f, 0.15f, 0.2f, 0.25f};
// Then under a moving average a sample wider and one narrower: noise that moves a crossing
// by a sample or two does so under every band, and one cycle reads as the other bit, but
// less so, or elsewhere, through other smoothing.
constexpr std::array<int, 2> retryWidths{1, -1};
constexpr size_t retryDetectors = retryBands.size() + retryWidths.size();
// Then by the shape of its cycles (see shapeReader.h), which reads right some that a codec
// smeared. One wrong that way too is read once more under the last detector, so that it is
// reported as that one read it: a reading by shape has no margin to tell noise by.
constexpr size_t retryReadings = retryDetectors + 2;
// Once this many records of a load read wrong under every detector, the load is lost, most
// likely to a slip that shifts all that follow: its other records are read once.
constexpr size_t mostLostRecords = 2;

// A header record is read under the first two bands only: each reading is another chance
// that wrong bytes sum right, and wrong header bytes would make a load of another start
// address or page count.
constexpr size_t headerDetectors = 2;

// The retry readings in the order of trying, for the detection's own detector.
std::optional<RetryReading> retryReading(size_t index, const Detector& own) {
    if (index < retryBands.size()) return RetryReading{{own.width, retryBands[index]}};
    if (index < retryDetectors) {
        int width = own.width + retryWidths[index - retryBands.size()];
        if (width < 1 || width > widestSmoothing) return std::nullopt;
        return RetryReading{{width, own.band}};
    }
    return RetryReading{own, true};
}

// The samples kept for reading a record again (384 KiB, for each channel tried): a page
// record at the slowest speed at 96 kHz takes about 81 000, and the two blocks at its ends
// 8 192 more; one of long custom bit lengths may take more, and is read once.
constexpr size_t retrySamples = 96 * 1024;

}  // namespace

std::optional<RetryReading> nextReading(const RecordRetry& retry, const Detector& own) {
    size_t tries = retry.readings;
    std::optional<RetryReading> lastDetector;
    for (size_t i = 0; i < retry.detectors; ++i) {
        std::optional<RetryReading> reading = i + 1 == retryReadings ? lastDetector : retryReading(i, own);
        if (!reading) continue;
        const Detector& detector = reading->detector;
        bool same = detector.width == retry.reader.detector.width && detector.band == retry.reader.detector.band;
        if (same && !reading->byShape) continue;
        if (!reading->byShape) lastDetector = reading;
        if (--tries == 0) return reading;
    }
    return std::nullopt;
}

void keepBlock(AudioDecoder& decoder, const float* samples, size_t count) {
    RecordRetry& retry = decoder.retry;
    if (!retry.ready || retry.samples.size() + count > retrySamples) {
        retry.samples.clear();
        retry.ready = false;
    }
    retry.blockAt = retry.samples.size();
    retry.samples.insert(retry.samples.end(), samples, samples + count);
    for (size_t i = 0; i < detectorCount; ++i) retry.blockReaders[i] = decoder.detections[i].reader;
    retry.blockKnown = true;
}

void keepRecordStart(AudioDecoder& decoder, double firstCrossing) {
    RecordRetry& retry = decoder.retry;
    if (retry.restarting) {
        retry.restarting = false;
        retry.ready = true;  // the record being read again
        return;
    }
    retry.readings = 1;
    retry.byShape = false;
    retry.detectors = decoder.records.load.headerRight ? retryReadings : headerDetectors;
    retry.ready = retry.blockKnown;
    if (!retry.ready) return;
    retry.samples.erase(retry.samples.begin(), retry.samples.begin() + static_cast<std::ptrdiff_t>(retry.blockAt));
    retry.blockAt = 0;
    retry.reader = retry.blockReaders[decoder.active];
    const LoadRecord& load = decoder.records.load;
    retry.start = {firstCrossing,    decoder.means, decoder.meanPeak,       load.margin,
                   load.worstRecord, load.pages.size(), decoder.recordClosest, decoder.histogram};
}

// One wrong under every detector leaves the reader to the one that read the records before
// it, not the last tried.
bool askRetry(AudioDecoder& decoder) {
    RecordRetry& retry = decoder.retry;
    if (!retry.ready || retry.lostRecords >= mostLostRecords) return false;
    if (!nextReading(retry, decoder.own)) {
        ++retry.lostRecords;
        CycleReader& reader = decoder.detections[decoder.active].reader;
        reader.detector.band = retry.reader.detector.band;
        setSmoothing(reader, retry.reader.detector.width);
        return false;
    }
    retry.wanted = true;
    return true;
}

RecordReading readingOf(const RecordRetry& retry) { return {static_cast<int>(retry.readings), retry.byShape}; }
