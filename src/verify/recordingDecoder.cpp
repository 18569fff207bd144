/*
 * Decodes one source as several candidate channels at once and reports the one that reads best.
 * Each block of frames goes to all candidates, each with its own decoder, so the source is read
 * once and need not seek. When it ends, the candidates are finished in order: the first whose
 * loads verify wins, otherwise the one with the most right records.
 */
#include "verify/recordingDecoder.h"

#include <vector>

#include "verify/audioDecoder.h"

namespace {

// Frames read and decoded at a time: the memory of a run does not grow with the file.
constexpr size_t blockFrames = 4096;

struct Candidate {
    Channel channel;
    AudioDecoder decoder;
    std::vector<float> samples;
};

const char* nameOf(Channel channel, int channels) {
    if (channels == 1) return "mono";
    return channel == Channel::right ? "right" : channel == Channel::mix ? "mix" : "left";
}

std::vector<Channel> channelsToTry(Channel channel, int channels) {
    if (channels == 1) return {Channel::left};
    if (channel == Channel::automatic) return {Channel::left, Channel::right, Channel::mix};
    return {channel};
}

void pickSamples(Candidate& candidate, const std::vector<float>& frames, size_t count, int channels) {
    candidate.samples.resize(count);
    // Frames are interleaved: with two channels, frame 3 starts at index 6. The mix is an average
    // rather than a sum, so it stays within the range of its inputs. Right reads index 1, so mono
    // must not come here; decodeSource hands mono frames straight to the decoder.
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

size_t recordsRight(const std::vector<LoadRecord>& loads) {
    size_t right = 0;
    for (const LoadRecord& load : loads) {
        // Adds 0 or 1 per record: a right header with 15 of 16 pages right scores 16.
        right += load.headerRight;
        for (const PageRecord& page : load.pages) right += page.checksumRight;
    }
    return right;
}

}  // namespace

RecordingReport decodeSource(const SampleSource& source, Channel channel, bool keepData) {
    std::vector<Candidate> candidates;
    for (Channel tried : channelsToTry(channel, source.channels)) {
        candidates.push_back({tried, makeAudioDecoder(source.sampleRate, keepData), {}});
    }
    std::vector<float> frames(blockFrames * static_cast<size_t>(source.channels));
    uint64_t total = 0;
    while (size_t count = source.read(frames.data(), blockFrames)) {
        total += count;
        for (Candidate& candidate : candidates) {
            if (source.channels == 1) {
                decodeSamples(candidate.decoder, frames.data(), count);
            } else {
                pickSamples(candidate, frames, count, source.channels);
                decodeSamples(candidate.decoder, candidate.samples.data(), count);
            }
        }
    }
    RecordingReport report;
    report.sampleRate = source.sampleRate;
    report.channels = source.channels;
    report.seconds = static_cast<double>(total) / source.sampleRate;
    Candidate* chosen = nullptr;
    for (Candidate& candidate : candidates) {
        finishDecoding(candidate.decoder);
        // The loads are copied, not moved, because the candidate's own are still needed for the
        // comparison below.
        report.loads = candidate.decoder.loads;
        if (verified(report)) {
            chosen = &candidate;
            break;
        }
        // Only a higher score replaces the choice, so a tie keeps the earlier channel. The first
        // candidate is taken even with a score of 0, so chosen is set whenever there is a
        // candidate.
        if (!chosen || recordsRight(candidate.decoder.loads) > recordsRight(chosen->decoder.loads)) chosen = &candidate;
    }
    report.channel = nameOf(chosen->channel, source.channels);
    report.loads = std::move(chosen->decoder.loads);
    report.histogram = chosen->decoder.histogram;
    return report;
}
