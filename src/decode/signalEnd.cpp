/*
 * Adds up quiet blocks in the caller's counter until they span the closing pause.
 */
#include "decode/signalEnd.h"

namespace {

constexpr double quietSeconds = 3;
constexpr float quietShare = 0.1f;

}  // namespace

bool signalEnded(uint64_t& quietFrames, bool begun, float blockPeak, float loudest, size_t count, double sampleRate) {
    // Strictly below, so while `loudest` is 0 no block is quiet.
    bool quiet = begun && blockPeak < quietShare * loudest;
    quietFrames = quiet ? quietFrames + count : 0;
    // At 44100 Hz this takes 132300 frames.
    return static_cast<double>(quietFrames) >= quietSeconds * sampleRate;
}
