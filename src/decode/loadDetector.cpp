#include "decode/loadDetector.h"

#include <array>
#include <utility>

// The moving average as wide as a third of the short cycle or a little more, and a narrow
// band. Where noise moves crossings, a narrow band keeps every half cycle that smoothing
// leaves and a wide one loses some: under Gaussian noise the first reading of a -f1 file
// reads every seed right down to 2 dB lower than the search's detector would, -f2 1 dB and
// -f4 0.5 dB lower (bench/reach, 8 seeds in steps of 0.5 dB). With no smoothing the band
// stays wider, or a codec's ripple would pass it: Ogg Vorbis at quality 7 of a -k -f2 file
// verifies at 19 % where 0.03 reads it wrong.
Detector loadDetector(double zero) {
    constexpr std::array<std::pair<double, int>, 3> widths{{{3.5, 1}, {5.5, 2}, {10, 3}}};
    for (const auto& [shorterThan, width] : widths) {
        if (zero < shorterThan) return {width, width == 1 ? unsmoothedBand : loadBand};
    }
    return {5, loadBand};
}
