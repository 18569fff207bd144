#include "decode/recordRetry.h"

#include <algorithm>
#include <optional>

#include "decode/audioDecoder.h"
#include "decode/loadDetector.h"
#include "cycles/shapeReader.h"

namespace {

using State = AudioDecoder::State;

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

// How a record is read again: under a detector, or by the shape of its cycles (the
// detector then reads what follows the record).
struct Reading {
    Detector detector;
    bool byShape = false;
};

// The retry readings in the order of trying, for the detection's own detector.
std::optional<Reading> retryReading(size_t index, const Detector& own) {
    if (index < retryBands.size()) return Reading{{own.width, retryBands[index]}};
    if (index < retryDetectors) {
        int width = own.width + retryWidths[index - retryBands.size()];
        if (width < 1 || width > widestSmoothing) return std::nullopt;
        return Reading{{width, own.band}};
    }
    return Reading{own, true};
}

// The record's next reading, none once every one was tried.
std::optional<Reading> nextReading(const RecordRetry& retry, const Detector& own) {
    size_t tries = retry.readings;
    std::optional<Reading> lastDetector;
    for (size_t i = 0; i < retry.detectors; ++i) {
        std::optional<Reading> reading = i + 1 == retryReadings ? lastDetector : retryReading(i, own);
        if (!reading) continue;
        const Detector& detector = reading->detector;
        bool same = detector.width == retry.reader.detector.width && detector.band == retry.reader.detector.band;
        if (same && !reading->byShape) continue;
        if (!reading->byShape) lastDetector = reading;
        if (--tries == 0) return reading;
    }
    return std::nullopt;
}

// The samples kept for reading a record again (384 KiB, for each channel tried): a page
// record at the slowest speed at 96 kHz takes about 81 000, and the two blocks at its ends
// 8 192 more; one of long custom bit lengths may take more, and is read once.
constexpr size_t retrySamples = 96 * 1024;

// Sets the decoder back to where the record began: its load's pages and margin, the
// means, peaks and counts, and the record's first crossing.
void restoreRecordStart(AudioDecoder& decoder, const RecordStart& start) {
    LoadRecord& load = decoder.records.load;
    load.pages.resize(start.pages);
    if (decoder.records.keepData) load.data.resize(start.pages);
    load.margin = start.loadMargin;
    load.worstRecord = start.worstRecord;
    decoder.means = start.means;
    decoder.meanPeak = start.meanPeak;
    decoder.histogram = start.histogram;
    decoder.records.filled = 0;
    decoder.bits = 0;
    decoder.recordClosest = start.recordClosest;
    decoder.recordWeakest = 100;
    decoder.headerCycleCount = 0;
    decoder.state = State::records;
    decoder.detections[decoder.active].edges[decoder.rising].last = start.firstCrossing;
}

// The crossings of the kept samples under another detector: before the current block and
// in it, and the reader as the block began.
struct KeptCrossings {
    std::vector<Crossing> before, inBlock;
    CycleReader atBlock;
};

// Reads the kept samples under `detector`; the active detection goes on with its reader.
KeptCrossings readKept(AudioDecoder& decoder, Detector detector) {
    const RecordRetry& retry = decoder.retry;
    CycleReader reader = retry.reader;
    reader.detector.band = detector.band;
    float scale = static_cast<float>(detector.width) / static_cast<float>(reader.detector.width);
    for (float& peak : decoder.meanPeak) peak *= scale;
    setSmoothing(reader, detector.width);
    KeptCrossings kept;
    readCrossings(reader, retry.samples.data(), retry.blockAt, kept.before);
    kept.atBlock = reader;
    readCrossings(reader, retry.samples.data() + retry.blockAt, retry.samples.size() - retry.blockAt, kept.inBlock);
    decoder.detections[decoder.active].reader = reader;
    return kept;
}

// The crossing that began the record is the same under another band, which decides which
// crossings count, not where they lie; through other smoothing it lies a little off, and
// that one begins the record's first cycle.
double firstNear(const RecordStart& start) { return start.means.zero / 2; }

// Takes the crossings after `takenUpTo` as the decoder takes them, from the detection
// `active`, until the record is wanted again.
void takeAgain(AudioDecoder& decoder, size_t active, const std::vector<Crossing>& crossings, const RecordStart& start,
               double takenUpTo, bool byShape) {
    Detection& detection = decoder.detections[active];
    for (const Crossing& crossing : crossings) {
        if (decoder.retry.wanted) return;
        if (crossing.time > takenUpTo) {
            takeCrossing(decoder, active, crossing);
        } else if (!byShape && crossing.rising == decoder.rising && crossing.time > start.firstCrossing - firstNear(start)) {
            detection.edges[decoder.rising].last = crossing.time;
        }
    }
}

// Takes the crossings the shape of the record's cycles places, up to the record's end;
// returns the time after which the detector's crossings follow them.
double takeShaped(AudioDecoder& decoder, size_t active, const RecordStart& start, double takenUpTo) {
    const RecordRetry& retry = decoder.retry;
    // The peaks the reader measured are sums of as many samples as it smooths.
    float level = std::min(start.meanPeak[0], start.meanPeak[1]) / static_cast<float>(retry.reader.detector.width);
    std::vector<Crossing> shaped;
    if (level > 0) {
        readByShape(retry.samples.data(), retry.samples.size(), static_cast<double>(retry.reader.count),
                    start.firstCrossing, start.means, decoder.rising, level, 8 * pageRecordSize, shaped);
    }
    for (const Crossing& crossing : shaped) {
        if (decoder.records.load.pages.size() > start.pages || decoder.state != State::records) break;
        takeCrossing(decoder, active, crossing);
        takenUpTo = crossing.time + firstNear(start);
    }
    return takenUpTo;
}

}  // namespace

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

// The reader goes on under the detector it was read again under until the load ends, or a
// record fails under it. A record read by the shape of its cycles is read so alone, and
// what follows it under the detector it was read under before.
void readRecordAgain(AudioDecoder& decoder) {
    RecordRetry& retry = decoder.retry;
    retry.wanted = false;
    retry.ready = false;
    Reading reading = *nextReading(retry, decoder.own);
    Detector detector = reading.byShape ? retry.reader.detector : reading.detector;
    ++retry.readings;
    retry.byShape = reading.byShape;
    const RecordStart start = retry.start;  // the next record, begun as this one is read again, keeps its own
    size_t active = decoder.active;
    restoreRecordStart(decoder, start);
    KeptCrossings kept = readKept(decoder, detector);
    double takenUpTo = start.firstCrossing + firstNear(start);
    retry.restarting = true;
    retry.blockKnown = false;
    // The shape's crossings up to the record's end, then the detector's after them.
    if (reading.byShape) takenUpTo = takeShaped(decoder, active, start, takenUpTo);
    takeAgain(decoder, active, kept.before, start, takenUpTo, reading.byShape);
    retry.blockReaders[active] = kept.atBlock;
    retry.blockKnown = true;
    takeAgain(decoder, active, kept.inBlock, start, takenUpTo, reading.byShape);
    retry.restarting = false;
    if (retry.wanted) readRecordAgain(decoder);
}

RecordReading readingOf(const RecordRetry& retry) { return {static_cast<int>(retry.readings), retry.byShape}; }
