#include "decode/audioDecoder.h"

#include <algorithm>

#include "cycles/toneFilter.h"
#include "decode/loadReading.h"
#include "decode/lostLoads.h"
#include "decode/recordRetry.h"
#include "decode/retryPlan.h"
#include "decode/toneSearch.h"

namespace {

using State = AudioDecoder::State;

// Takes the crossings of the active detection's block, from the first after those another
// detection took: a tone found goes on through the block with its detection alone, and a
// block that ends the load goes on with every detection from the next block.
void readActive(AudioDecoder& decoder, const float* samples, size_t count) {
    Detection& active = decoder.detections[decoder.active];
    retuneToneFilter(active.reader, decoder.means);
    active.crossings.clear();
    readCrossings(active.reader, samples, count, active.crossings);
    for (size_t i = 0; i < detectorCount; ++i) {
        if (i != decoder.active) skipSamples(decoder.detections[i].reader, count);
    }
    // A reader that began to smooth wider in the last block sees its last crossings again.
    active.after = std::max(active.after, active.edges[decoder.rising].last + decoder.means.zero / 4);
    size_t i = 0;
    while (i < active.crossings.size() && active.crossings[i].time <= active.after) ++i;
    while (i < active.crossings.size() && !decoder.retry.wanted) {
        i = takePlainBits(decoder, active.crossings, i);
        if (i < active.crossings.size()) takeCrossing(decoder, decoder.active, active.crossings[i++]);
    }
    if (decoder.retry.wanted) readRecordAgain(decoder);
}

// The detection whose next crossing comes first, of those that read: every one in search,
// the active one once a tone is found; detectorCount when none has a crossing left.
size_t nextDetection(const AudioDecoder& decoder, std::array<size_t, detectorCount>& next) {
    size_t from = detectorCount;
    for (size_t i = 0; i < detectorCount; ++i) {
        if (decoder.state != State::search && i != decoder.active) continue;
        const Detection& detection = decoder.detections[i];
        const auto& crossings = detection.crossings;
        while (next[i] < crossings.size() && crossings[next[i]].time <= detection.after) ++next[i];
        if (next[i] == crossings.size()) continue;
        if (from == detectorCount || crossings[next[i]].time < decoder.detections[from].crossings[next[from]].time) from = i;
    }
    return from;
}

// What a search block's crossings change while each detection takes its own alone.
struct SearchMark {
    std::array<std::array<Edge, 2>, detectorCount> edges;
    OutsideRun outside;
    size_t loads = 0;
};

// Each detection takes the block's crossings alone while that is the same as taking them
// all in time order; when one of them would change what another detection or the report
// sees, the block is set back to its start. Noise costs its own edges alone.
bool searchEachAlone(AudioDecoder& decoder) {
    SearchMark mark;
    for (size_t i = 0; i < detectorCount; ++i) mark.edges[i] = decoder.detections[i].edges;
    mark.outside = decoder.outside;
    mark.loads = decoder.loads.size();
    for (size_t i = 0; i < detectorCount; ++i) {
        if (searchAlone(decoder, i)) continue;
        for (size_t k = 0; k < detectorCount; ++k) decoder.detections[k].edges = mark.edges[k];
        decoder.outside = mark.outside;
        decoder.loads.erase(decoder.loads.begin() + static_cast<std::ptrdiff_t>(mark.loads), decoder.loads.end());
        return false;
    }
    return true;
}

// Reads the block's crossings under every detector; `peaks`: with the peaks that the tone
// and the records weigh, which the search itself does not.
void readAll(AudioDecoder& decoder, const float* samples, size_t count, bool peaks) {
    for (Detection& detection : decoder.detections) {
        detection.crossings.clear();
        detection.reader.peaks = peaks;
        readCrossings(detection.reader, samples, count, detection.crossings);
        detection.reader.peaks = true;
    }
}

// A search reads the block with every detector, and takes their crossings in the order of
// time until one finds a tone; from then on only that tone's detector is read.
void searchBlock(AudioDecoder& decoder, const float* samples, size_t count) {
    std::array<CycleReader, detectorCount> atStart;
    for (size_t i = 0; i < detectorCount; ++i) atStart[i] = decoder.detections[i].reader;
    readAll(decoder, samples, count, false);
    if (searchEachAlone(decoder)) return;
    // A tone found goes on through the block, and its states weigh the crossings' peaks.
    for (size_t i = 0; i < detectorCount; ++i) decoder.detections[i].reader = atStart[i];
    readAll(decoder, samples, count, true);
    std::array<size_t, detectorCount> next{};
    for (size_t from = nextDetection(decoder, next); from != detectorCount; from = nextDetection(decoder, next)) {
        takeCrossing(decoder, from, decoder.detections[from].crossings[next[from]++]);
        if (decoder.retry.wanted) {
            readRecordAgain(decoder);
            return;
        }
    }
}

}  // namespace

AudioDecoder makeAudioDecoder(double sampleRate, bool keepData) {
    AudioDecoder decoder;
    decoder.sampleRate = sampleRate;
    decoder.hum = makeHumRemover(sampleRate);
    for (size_t i = 0; i < detectorCount; ++i) decoder.detections[i].reader = makeCycleReader(sampleRate, searchDetectors[i]);
    decoder.records.keepData = keepData;
    return decoder;
}

void decodeSamples(AudioDecoder& decoder, const float* samples, size_t count) {
    if (decoder.state == State::search) {
        watchForHum(decoder.hum, samples, count);
    } else {
        watchAgain(decoder.hum);
    }
    samples = removeHum(decoder.hum, samples, count, decoder.humFree);
    keepBlock(decoder, samples, count);
    if (decoder.state == State::search) {
        searchBlock(decoder, samples, count);
    } else {
        readActive(decoder, samples, count);
    }
}

void finishDecoding(AudioDecoder& decoder, bool stoppedEarly) {
    if (decoder.state == State::records) endLoad(decoder, true);
    if (decoder.state == State::trailer) {
        decoder.records.load.outOfPhase = decoder.toneBytesAfter > 0;
        endLoad(decoder, false);
    }
    keepWrongHeader(decoder);
    if (stoppedEarly) decoder.toneRun = ToneRun{};
    settleTone(decoder, static_cast<double>(decoder.detections[decoder.active].reader.count));
}
