// A recording of the chain test: how each setting's load came through the user's player
// and cable, and the fastest setting to convert with. Each load's verdict is the
// verifier's own; this only gathers them by setting.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "console/json.h"
#include "signal/chainTest.h"
#include "verify/verdict.h"

// How one setting's load came through; the first load of each setting read counts.
struct ChainResult {
    bool found = false;
    bool verified = false;
    Margin margin;
    std::optional<double> pageMargins;  // the mean of its pages' margins (meanPageMargin)
    Failure failure = Failure::none;    // why it did not verify
};

struct ChainFindings {
    bool isTest = false;  // a page of the test was read: the tag below is the file's
    ChainTag tag;
    std::array<ChainResult, chainSettingCount> settings{};
    int loadsReadInverted = 0;  // of the loads read, those that came upside down
    int loadsRead = 0;
};

// Counts the load (index from 0) into the findings when it is one of the test's.
void noteChainLoad(ChainFindings& findings, const RecordingReport& report, const LoadRecord& load, int index,
                   bool fileEnded);
// The fastest setting that verified with a margin above the marginal band, or nothing.
std::optional<int> recommendedSetting(const ChainFindings& findings);

// What the recording says of the chain, once it is read: the table of settings, the
// level, the channel, the polarity, and the recommendation.
std::string chainText(const RecordingReport& report, const ChainFindings& findings);
// The same as the "chain" member of the file's JSON object.
void jsonChain(JsonWriter& json, const RecordingReport& report, const ChainFindings& findings);
