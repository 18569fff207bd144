// A whole recording through the decoding core: each channel that may carry the load is
// decoded side by side in one pass, and the one that decodes is kept. Loads are handed
// on as they end, so that a recording of any length is reported in bounded memory.
#pragma once

#include <functional>
#include <vector>

#include "decode/audioDecoder.h"
#include "decode/decodeConfig.h"
#include "decode/loadRecord.h"
#include "decode/sampleSource.h"

// The sample rates the decoder reads.
constexpr double lowestRate = 8000, highestRate = 192000;

// Takes each load of the channel kept, in order, as soon as it is known; `fileEnded`: the
// file ended inside it. The report holds what is known of the recording so far.
using LoadSink = std::function<void(const RecordingReport& report, LoadRecord& load, bool fileEnded)>;

// Reading stops after this long with no load begun or read, a tone included: a file that
// holds none ends, and so does a line that carries a header tone alone.
constexpr double noLoadSeconds = 600;
constexpr uint64_t noLoadBytes = 16 << 20;  // ... the same for a raw stream
// Once a load has been read, a tone that goes on this long with no load begun is the
// signal's end, as the end of a file is: the loads of a group stand at most a gap tone
// and a header tone apart, 30 s at the longest header tone (-h10).
constexpr double toneAfterLoadSeconds = 40;

// Counts a block of samples of the decoded channel into its level.
void measureLevel(SignalLevel& level, const float* samples, size_t count);

// Frames decoded at a time: the memory of a run does not grow with the recording.
constexpr size_t blockFrames = 4096;

// A channel that may carry the load, being decoded.
struct Candidate {
    Channel channel;
    AudioDecoder decoder;
    std::vector<float> samples;
    std::vector<LoadRecord> pending;  // ended, not yet handed on
    SignalLevel level;
    Strays strays;
    size_t recordsRight = 0;
    bool lastEndedWithFile = false;  // the file ended inside the last load pending
};

// A recording being decoded as its samples arrive, from a file, a sound card or a page's
// microphone: the same reading whatever the source, so that what is heard live and a
// file of the same samples get the same report.
struct RecordingDecoding {
    double sampleRate = 0;
    int channels = 0;
    std::vector<Candidate> candidates;
    bool chosen = false;      // one channel is kept; its loads are handed on as they end
    std::vector<float> frames;  // interleaved: a block being gathered from smaller pieces
    size_t gathered = 0;        // ... the frames of it so far
    uint64_t total = 0;       // frames decoded
    uint64_t lastLoad = 0;    // ... when a load was last being read
    uint64_t toneFrom = 0;    // ... when the tone being heard began
    bool loadRead = false;    // a load with a right header record has ended
    bool stopped = false;     // a long stretch with no load, or a tone after a load, ended the reading
};

// Starts reading a recording of `channels` at `sampleRate` into `report` (its name set by
// the caller). `automatic` tries left, right and the mix of all channels, and keeps the
// first, in that order, whose load verifies first; when none does, the one with the most
// records right.
RecordingDecoding startDecoding(double sampleRate, int channels, DecodeConfig config, RecordingReport& report);
// Decodes `count` interleaved frames, a piece of any length: pieces are gathered into whole
// blocks of blockFrames, so that a recording fed in any pieces is read as a file of the same
// samples is. Only loads whose header record is right go to the sink; the other stretches
// are counted in the report's strays. Without a sink the loads are kept in the report.
// Returns false once the reading has stopped (noLoadSeconds with no load, which the report
// notes, or toneAfterLoadSeconds of tone after a load, the signal's end); later pieces are
// ignored.
bool feedDecoding(RecordingDecoding& decoding, const float* frames, size_t count, RecordingReport& report,
                  const LoadSink& sink);
// Ends the recording: what was gathered is decoded, a load still being read is kept as cut
// short, and the report is completed.
void endDecoding(RecordingDecoding& decoding, RecordingReport& report, const LoadSink& sink);
// The load being read, once its channel is chosen and its header record is right; null
// otherwise. Its pages are those read so far.
const LoadRecord* loadBeingRead(const RecordingDecoding& decoding);

// Hands loads ended on, in order, to the sink (without one, into the report);
// `lastEndedWithFile`: the recording ended inside the last of them. `loads` is left empty.
void handOnLoads(std::vector<LoadRecord>& loads, RecordingReport& report, const LoadSink& sink, bool lastEndedWithFile);

// Looks at each piece of samples once it is decoded (the decoding holds what is known so
// far); returns false to end the reading there.
using PieceWatch = std::function<bool(const RecordingDecoding& decoding, const float* frames, size_t count)>;

// Decodes a whole source of any rate and channel count, as above, piece by piece as the
// source gives them: a file, the sound card and a page's samples are read alike.
void decodeSource(const SampleSource& source, DecodeConfig config, RecordingReport& report, const LoadSink& sink = {},
                  const PieceWatch& watch = {});
