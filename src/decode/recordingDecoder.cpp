#include "decode/recordingDecoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/audioDecoder.h"

namespace {

// The loads a channel may end before one channel is chosen.
constexpr size_t loadsHeldBack = 16;

const char* nameOf(Channel channel, int channels) {
    if (channels == 1) return "mono";
    return channel == Channel::right ? "right" : channel == Channel::mix ? "mix" : "left";
}

std::vector<Channel> channelsToTry(Channel channel, int channels) {
    if (channels == 1) return {Channel::left};
    if (channel == Channel::automatic) return {Channel::left, Channel::right, Channel::mix};
    return {channel};
}

void pickSamples(Candidate& candidate, const float* frames, size_t count, int channels) {
    candidate.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const float* frame = &frames[i * static_cast<size_t>(channels)];
        if (candidate.channel == Channel::mix) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += frame[c];
            candidate.samples[i] = sum / static_cast<float>(channels);
        } else {
            candidate.samples[i] = frame[candidate.channel == Channel::right ? 1 : 0];
        }
    }
}

// The loudest sample of the left and right channel, to tell which carries the signal.
void measureChannelPeaks(std::array<float, 2>& peaks, const float* frames, size_t count, int channels) {
    for (size_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < 2; ++c) peaks[c] = std::max(peaks[c], std::fabs(frames[i * static_cast<size_t>(channels) + c]));
    }
}

}  // namespace

namespace {

// The clipped samples of a block whose peak reaches full scale.
uint64_t countClipped(const float* samples, size_t count) {
    uint64_t clipped = 0;
    for (size_t i = 0; i < count; ++i) clipped += std::fabs(samples[i]) >= fullScale;
    return clipped;
}

}  // namespace

// The peak alone first, in four registers of four lanes, so that no maximum waits for the
// one before it; a block below full scale, as a recording at a sound level is, has no
// clipped sample to count.
void measureLevel(SignalLevel& level, const float* samples, size_t count) {
    float peak = level.peak, blockPeak = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 size = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peaks0 = _mm_setzero_ps(), peaks1 = peaks0, peaks2 = peaks0, peaks3 = peaks0;
    auto take = [&](__m128& into, size_t at) { into = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + at), size), into); };
    for (const size_t whole = count / 16 * 16; i < whole; i += 16) {
        take(peaks0, i);
        take(peaks1, i + 4);
        take(peaks2, i + 8);
        take(peaks3, i + 12);
    }
    __m128 all = _mm_max_ps(_mm_max_ps(peaks0, peaks1), _mm_max_ps(peaks2, peaks3));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, all);
    blockPeak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    for (; i < count; ++i) {
        float magnitude = std::fabs(samples[i]);
        blockPeak = blockPeak < magnitude ? magnitude : blockPeak;
    }
    level.peak = peak < blockPeak ? blockPeak : peak;
    if (blockPeak >= fullScale) level.clipped += countClipped(samples, count);
    level.samples += count;
}

namespace {

// Moves the loads the decoder ended into the candidate: those with a right header record
// wait to be handed on, the others are counted as strays.
void takeLoads(Candidate& candidate) {
    for (LoadRecord& load : candidate.decoder.loads) {
        if (countedAsStray(candidate.strays, load)) continue;
        candidate.recordsRight += 1 + static_cast<size_t>(std::count_if(
            load.pages.begin(), load.pages.end(), [](const PageRecord& page) { return page.checksumRight; }));
        candidate.pending.push_back(std::move(load));
    }
    candidate.decoder.loads.clear();
}

bool anyVerified(const Candidate& candidate) {
    return std::any_of(candidate.pending.begin(), candidate.pending.end(), loadVerified);
}

// Hands the candidate's waiting loads on; the last may have ended with the file.
void handOn(Candidate& candidate, RecordingReport& report, const LoadSink& sink, bool lastEndedWithFile) {
    report.level = candidate.level;
    report.strays = candidate.strays;
    report.lostLoads = candidate.decoder.lostLoads;
    handOnLoads(candidate.pending, report, sink, lastEndedWithFile);
}

// Whether the decoder is reading the records of a load whose header record is right: a
// stretch read as records whose header record is wrong is no load begun, nor a tone.
bool readsLoad(const AudioDecoder& decoder) {
    return decoder.state == AudioDecoder::State::records && decoder.records.load.headerRight;
}

// Whether the reading ends after this block: noLoadSeconds with no load begun or read (a
// tone does not count: the decoder follows one for as long as it lasts), or, once a load
// has been read, a tone that goes on toneAfterLoadSeconds.
bool readingEnds(const RecordingDecoding& decoding, RecordingReport& report) {
    double sinceLoad = static_cast<double>(decoding.total - decoding.lastLoad);
    double onTone = static_cast<double>(decoding.total - std::max(decoding.lastLoad, decoding.toneFrom));
    if (sinceLoad > noLoadSeconds * decoding.sampleRate) {
        report.stoppedEarly = true;
        return true;
    }
    return decoding.loadRead && onTone > toneAfterLoadSeconds * decoding.sampleRate;
}

// Keeps the first channel whose load verified, or when none has for a while, the one with
// the most records right so far, so that the loads held back stay few.
void chooseChannel(RecordingDecoding& decoding, RecordingReport& report) {
    std::vector<Candidate>& candidates = decoding.candidates;
    auto first = std::find_if(candidates.begin(), candidates.end(), anyVerified);
    auto waiting = [](const Candidate& candidate) { return candidate.pending.size() >= loadsHeldBack; };
    if (first == candidates.end() && std::any_of(candidates.begin(), candidates.end(), waiting)) {
        first = std::max_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.recordsRight < b.recordsRight;
        });
    }
    if (first == candidates.end()) return;
    Candidate kept = std::move(*first);
    candidates.clear();
    candidates.push_back(std::move(kept));
    report.channel = nameOf(candidates[0].channel, decoding.channels);
    decoding.chosen = true;
}

// Decodes one block of at most blockFrames interleaved frames; false once the reading has
// stopped.
bool decodeBlock(RecordingDecoding& decoding, const float* frames, size_t count, RecordingReport& report,
                 const LoadSink& sink) {
    if (decoding.stopped) return false;
    if (decoding.channels > 1) measureChannelPeaks(report.channelPeaks, frames, count, decoding.channels);
    std::vector<Candidate>& candidates = decoding.candidates;
    decoding.total += count;
    bool toneHeard = false;
    for (Candidate& candidate : candidates) {
        const float* samples = frames;
        if (decoding.channels > 1) {
            pickSamples(candidate, frames, count, decoding.channels);
            samples = candidate.samples.data();
        }
        measureLevel(candidate.level, samples, count);
        decodeSamples(candidate.decoder, samples, count);
        size_t before = candidate.pending.size();
        takeLoads(candidate);
        bool loadEnded = candidate.pending.size() > before;
        if (loadEnded || readsLoad(candidate.decoder)) decoding.lastLoad = decoding.total;
        decoding.loadRead = decoding.loadRead || loadEnded;
        AudioDecoder::State state = candidate.decoder.state;
        toneHeard = toneHeard || state == AudioDecoder::State::tone || state == AudioDecoder::State::trailer;
    }
    if (!toneHeard) decoding.toneFrom = decoding.total;
    if (!decoding.chosen) chooseChannel(decoding, report);
    if (decoding.chosen) handOn(candidates[0], report, sink, false);
    decoding.stopped = readingEnds(decoding, report);
    return !decoding.stopped;
}

}  // namespace

void handOnLoads(std::vector<LoadRecord>& loads, RecordingReport& report, const LoadSink& sink, bool lastEndedWithFile) {
    for (size_t i = 0; i < loads.size(); ++i) {
        bool fileEnded = lastEndedWithFile && i + 1 == loads.size();
        if (sink) {
            sink(report, loads[i], fileEnded);
        } else {
            report.loads.push_back(std::move(loads[i]));
        }
    }
    loads.clear();
}

RecordingDecoding startDecoding(double sampleRate, int channels, DecodeConfig config, RecordingReport& report) {
    RecordingDecoding decoding;
    decoding.sampleRate = sampleRate;
    decoding.channels = channels;
    for (Channel tried : channelsToTry(config.channel, channels)) {
        decoding.candidates.push_back({tried, makeAudioDecoder(sampleRate, config.keepData), {}, {}, {}, {}, 0, false});
    }
    report.sampleRate = sampleRate;
    report.channels = channels;
    decoding.chosen = decoding.candidates.size() == 1;
    if (decoding.chosen) report.channel = nameOf(decoding.candidates[0].channel, channels);
    return decoding;
}

bool feedDecoding(RecordingDecoding& decoding, const float* frames, size_t count, RecordingReport& report,
                  const LoadSink& sink) {
    const auto channels = static_cast<size_t>(decoding.channels);
    while (count > 0 && !decoding.stopped) {
        // Whole blocks are decoded where they stand; only a piece of one is gathered.
        if (decoding.gathered == 0 && count >= blockFrames) {
            decodeBlock(decoding, frames, blockFrames, report, sink);
            frames += blockFrames * channels;
            count -= blockFrames;
            continue;
        }
        decoding.frames.resize(blockFrames * channels);
        size_t part = std::min(count, blockFrames - decoding.gathered);
        std::copy_n(frames, part * channels, decoding.frames.begin() + static_cast<long>(decoding.gathered * channels));
        decoding.gathered += part;
        frames += part * channels;
        count -= part;
        if (decoding.gathered == blockFrames) {
            decoding.gathered = 0;
            decodeBlock(decoding, decoding.frames.data(), blockFrames, report, sink);
        }
    }
    return !decoding.stopped;
}

void endDecoding(RecordingDecoding& decoding, RecordingReport& report, const LoadSink& sink) {
    if (decoding.gathered > 0) decodeBlock(decoding, decoding.frames.data(), decoding.gathered, report, sink);
    decoding.gathered = 0;
    std::vector<Candidate>& candidates = decoding.candidates;
    report.seconds = static_cast<double>(decoding.total) / decoding.sampleRate;
    for (Candidate& candidate : candidates) {
        bool reading = candidate.decoder.state == AudioDecoder::State::records;
        finishDecoding(candidate.decoder, report.stoppedEarly);
        size_t before = candidate.pending.size();
        takeLoads(candidate);
        candidate.lastEndedWithFile = reading && candidate.pending.size() > before;
    }
    Candidate* kept = &candidates[0];
    for (Candidate& candidate : candidates) {
        if (candidate.recordsRight > kept->recordsRight) kept = &candidate;
    }
    if (!decoding.chosen) report.channel = nameOf(kept->channel, decoding.channels);
    report.deviceCannotTake = kept->decoder.deviceCannotTake;
    report.histogram = kept->decoder.histogram;
    handOn(*kept, report, sink, kept->lastEndedWithFile);
}

const LoadRecord* loadBeingRead(const RecordingDecoding& decoding) {
    if (!decoding.chosen) return nullptr;
    const AudioDecoder& decoder = decoding.candidates[0].decoder;
    return readsLoad(decoder) ? &decoder.records.load : nullptr;
}

void decodeSource(const SampleSource& source, DecodeConfig config, RecordingReport& report, const LoadSink& sink,
                  const PieceWatch& watch) {
    RecordingDecoding decoding = startDecoding(source.sampleRate, source.channels, config, report);
    std::vector<float> frames(blockFrames * static_cast<size_t>(source.channels));
    while (size_t count = source.read(frames.data(), blockFrames)) {
        bool reading = feedDecoding(decoding, frames.data(), count, report, sink);
        bool watched = !watch || watch(decoding, frames.data(), count);
        if (!reading || !watched) break;
    }
    endDecoding(decoding, report, sink);
}
