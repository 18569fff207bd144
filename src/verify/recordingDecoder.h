// A whole recording through the decoding core: each channel that may carry the load is
// decoded side by side in one pass, and the one that decodes is kept. Loads are handed
// on as they end, so that a recording of any length is reported in bounded memory.
#pragma once

#include <functional>

#include "options/verifyOptions.h"
#include "verify/findings.h"
#include "verify/sampleSource.h"

// Takes each load of the channel kept, in order, as soon as it is known; `fileEnded`: the
// file ended inside it. The report holds what is known of the recording so far.
using LoadSink = std::function<void(const RecordingReport& report, LoadRecord& load, bool fileEnded)>;

// Reading stops after this long with no load begun: a file that holds none ends.
constexpr double noLoadSeconds = 600;
constexpr uint64_t noLoadBytes = 16 << 20;  // ... the same for a raw stream

// Counts a block of samples of the decoded channel into its level.
void measureLevel(SignalLevel& level, const float* samples, size_t count);

// Decodes a source of any rate and channel count into `report` (its name set by the
// caller). `automatic` tries left, right and the mix of all channels, and keeps the first,
// in that order, whose load verifies first; when none does, the one with the most records
// right. Only loads whose header record is right go to the sink; the other stretches are
// counted in the report's strays. Without a sink the loads are kept in the report.
void decodeSource(const SampleSource& source, Channel channel, bool keepData, RecordingReport& report,
                  const LoadSink& sink = {});
