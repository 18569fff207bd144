// A whole recording through the decoding core: each channel that may carry the load is
// decoded side by side in one pass, and the one that decodes is kept.
#pragma once

#include "verify/report.h"
#include "verify/sampleSource.h"

enum class Channel { automatic, left, right, mix };

// Decodes a source of any rate and channel count. `automatic` tries left, right and the
// mix of all channels, in that order, and keeps the first that verifies, or else the one
// with the most records right. The report's name is left to the caller.
RecordingReport decodeSource(const SampleSource& source, Channel channel, bool keepData);
