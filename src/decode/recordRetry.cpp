#include "decode/recordRetry.h"

#include <algorithm>
#include <vector>

#include "cycles/shapeReader.h"
#include "decode/loadReading.h"
#include "decode/retryPlan.h"

namespace {

using State = AudioDecoder::State;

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

// The reader goes on under the detector it was read again under until the load ends, or a
// record fails under it. A record read by the shape of its cycles is read so alone, and
// what follows it under the detector it was read under before.
void readRecordAgain(AudioDecoder& decoder) {
    RecordRetry& retry = decoder.retry;
    retry.wanted = false;
    retry.ready = false;
    RetryReading reading = *nextReading(retry, decoder.own);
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

