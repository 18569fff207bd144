#include "cycles/bitDecider.h"

#include <algorithm>

#include "stream/deviceLimits.h"

namespace {

// Header tone's two lengths must differ by leastContrast of the short one, as the device
// needs, and the gap between the longest short and the shortest long cycle must be at least
// this share of the distance between their means.
constexpr double leastGap = 0.25;
// A cycle needs two samples at the least.
constexpr double shortestCycle = 1.5;

}  // namespace

CycleMeans alternateMeans(const double* lengths) {
    double sum[2] = {0, 0};
    for (size_t i = 0; i < toneWindow; ++i) sum[i & 1] += lengths[i];
    return {std::min(sum[0], sum[1]) / (toneWindow / 2), std::max(sum[0], sum[1]) / (toneWindow / 2)};
}

std::optional<CycleMeans> learnFromTone(const double* lengths, bool& lastIsOne) {
    double sum[2] = {0, 0}, least[2] = {1e300, 1e300}, most[2] = {0, 0};
    for (size_t i = 0; i < toneWindow; ++i) {
        size_t set = i & 1;
        sum[set] += lengths[i];
        least[set] = std::min(least[set], lengths[i]);
        most[set] = std::max(most[set], lengths[i]);
    }
    // Each mean leaves out its set's longest and shortest cycle: the first cycle of a tone
    // may still hold the silence or the clearing tone before it, and with lengths a sample
    // apart that one cycle would move the decision onto the short one.
    constexpr double kept = toneWindow / 2 - 2;
    double trimmed[2] = {(sum[0] - least[0] - most[0]) / kept, (sum[1] - least[1] - most[1]) / kept};
    size_t shortSet = trimmed[0] < trimmed[1] ? 0 : 1, longSet = 1 - shortSet;
    CycleMeans means{trimmed[shortSet], trimmed[longSet]};
    if (means.zero < shortestCycle || means.one < means.zero * (1 + leastContrast)) return std::nullopt;
    if (least[longSet] - most[shortSet] < leastGap * (means.one - means.zero)) return std::nullopt;
    lastIsOne = longSet == ((toneWindow - 1) & 1);
    return means;
}
