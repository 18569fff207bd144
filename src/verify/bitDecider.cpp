#include "verify/bitDecider.h"

#include <algorithm>
#include <cmath>

namespace {

// Header tone's two lengths must differ by this share of the short one...
constexpr double leastContrast = 0.12;
// ... and the gap between the longest short and the shortest long cycle must be at least
// this share of the distance between their means.
constexpr double leastGap = 0.25;
// A cycle needs two samples at the least.
constexpr double shortestCycle = 1.5;
// Weight of each new cycle in the mean it follows.
constexpr double followWeight = 1.0 / 32;

}  // namespace

std::optional<CycleMeans> learnFromTone(const double* lengths, bool& lastIsOne) {
    double sum[2] = {0, 0}, least[2] = {1e300, 1e300}, most[2] = {0, 0};
    for (size_t i = 0; i < toneWindow; ++i) {
        size_t set = i & 1;
        sum[set] += lengths[i];
        least[set] = std::min(least[set], lengths[i]);
        most[set] = std::max(most[set], lengths[i]);
    }
    size_t shortSet = sum[0] < sum[1] ? 0 : 1, longSet = 1 - shortSet;
    CycleMeans means{sum[shortSet] / (toneWindow / 2), sum[longSet] / (toneWindow / 2)};
    if (means.zero < shortestCycle || means.one < means.zero * (1 + leastContrast)) return std::nullopt;
    if (least[longSet] - most[shortSet] < leastGap * (means.one - means.zero)) return std::nullopt;
    lastIsOne = longSet == ((toneWindow - 1) & 1);
    return means;
}

bool isOne(const CycleMeans& means, double length) { return length > means.decision(); }

double marginOf(const CycleMeans& means, double length) {
    double span = (means.one - means.zero) / 2;
    double mean = isOne(means, length) ? means.one : means.zero;
    return 100 * std::max(0.0, span - std::fabs(length - mean)) / span;
}

void follow(CycleMeans& means, double length) {
    double decision = means.decision();
    double span = decision - means.zero;
    // A cycle beyond the far side of its mean moves it no more than one as far on the near side.
    if (isOne(means, length)) {
        means.one += (std::min(length, means.one + span) - means.one) * followWeight;
    } else {
        means.zero += (std::max(length, means.zero - span) - means.zero) * followWeight;
    }
}

bool isLost(const CycleMeans& means, double length) {
    return length > 2 * means.one + means.zero;
}
