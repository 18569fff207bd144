#include "cycles/toneFilter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cycles/cycleReader.h"

namespace {

// Under Gaussian noise, MP3 and Ogg Vorbis at their failure edge, a filter twice the short
// cycle long with its cut-off at 1.6 times the short cycle's fundamental gave the largest
// margins of those tried (1 to 3 short cycles long, cut-off 1 to 2.2 times), for every
// speed at 44100, 22050 and 48000 Hz.
constexpr double shortCyclesLong = 2;
constexpr double cutOff = 1.6;  // of the short cycle's fundamental
// Below this short cycle (-k at speeds 1 to 4) the fundamental lies so close to the
// highest frequency a rate can hold that a filter leaves out hardly any noise, and ripple
// that unsmoothed samples leave behind passes its band.
constexpr double shortestFiltered = 3.5;
constexpr double highestCutOff = 0.45;  // of the rate: a sinc above half of it is none
// The filter's step rings a little past the signal's end, into a dropout: a band this wide
// keeps the ringing from passing for a half cycle, and costs a filtered load next to no margin.
constexpr float filteredBand = 0.06f;
// A tone whose cycles lie this far from their means on average (as a share of the distance
// from the decision to either) is scattered. The converter's own cycles at 44100 and 22050
// Hz scatter by 0.4 % at most, so that a clean file is read as before and at its cost;
// retimed to 48000 or 96000 Hz by 0.5 to 2 %. Gaussian noise 30 dB under the signal makes
// 1 %, hum 3 dB under it 1.2 %, and where noise, MP3, Ogg Vorbis and flutter begin to fail
// loads the tone scatters by 2 % and more.
constexpr double scatteredTone = 0.008;
// The other mean moves by 0.9 times as large a share of its length as a cycle moves its
// own: a change of speed is followed nearly twice as fast as by each mean from its own
// cycles alone, and the contrast, which the converter fixed, slowly. Of 2/3 and 0.9 (with
// the header record's loose means), 0.9 reached 24 cells of a full sweep further, 14 of
// them under flutter, and 3 a step less far; at 1 the contrast a header tone had squeezed
// would stay.
constexpr double otherMove = 0.9;
// A filter is shaped anew when the short cycle has moved by this share.
constexpr double retuneShare = 0.1;

}  // namespace

ToneFilter toneFilter(const CycleMeans& means, int count) {
    ToneFilter filter;
    double zero = std::max(means.zero, shortestFiltered);
    if (count == 0) {
        if (means.zero < shortestFiltered) return filter;
        count = std::clamp(static_cast<int>(std::lround(shortCyclesLong * zero)), 3, mostTaps);
    }
    constexpr double pi = 3.14159265358979323846;
    double cycles = std::min(highestCutOff, cutOff / zero);  // per sample
    std::array<double, mostTaps> taps{};
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        double x = k - (count - 1) / 2.0;
        double sinc = x == 0 ? 2 * cycles : std::sin(2 * pi * cycles * x) / (pi * x);
        double hann = 0.5 + 0.5 * std::cos(2 * pi * x / (count + 1));
        taps[static_cast<size_t>(k)] = sinc * hann;
        sum += sinc * hann;
    }
    filter.count = count;
    filter.zero = zero;
    for (int k = 0; k < count; ++k) {
        filter.taps[static_cast<size_t>(k)] = static_cast<float>(taps[static_cast<size_t>(k)] * count / sum);
    }
    return filter;
}

// The taps are symmetric: each pair of samples as far from the middle is added first, and
// multiplied once. Each output is summed in a register, four at a time.
void applyToneFilter(const ToneFilter& filter, const float* newest, size_t count, float* smoothed) {
    int last = filter.count - 1, pairs = filter.count / 2;
    float middle = filter.count % 2 == 1 ? filter.taps[static_cast<size_t>(last / 2)] : 0.0f;
    const float* centre = newest - last / 2;
    size_t i = 0;
#if defined(__SSE2__)
    __m128 taps[mostTaps / 2];
    for (int k = 0; k < pairs; ++k) taps[k] = _mm_set1_ps(filter.taps[static_cast<size_t>(k)]);
    __m128 mid = _mm_set1_ps(middle);
    for (; i + 4 <= count; i += 4) {
        __m128 sum = _mm_mul_ps(mid, _mm_loadu_ps(centre + i));
        for (int k = 0; k < pairs; ++k) {
            const float* at = newest + i;
            __m128 pair = _mm_add_ps(_mm_loadu_ps(at - k), _mm_loadu_ps(at - (last - k)));
            sum = _mm_add_ps(sum, _mm_mul_ps(taps[k], pair));
        }
        _mm_storeu_ps(smoothed + i, sum);
    }
#endif
    for (; i < count; ++i) {
        // the older samples lie before `at`: a signed step back, never an unsigned one
        const float* at = newest + i;
        float sum = middle * centre[i];
        for (int k = 0; k < pairs; ++k) sum += filter.taps[static_cast<size_t>(k)] * (at[-k] + at[-(last - k)]);
        smoothed[i] = sum;
    }
}

double toneScatter(const std::array<double, toneWindow>& tone, const CycleMeans& means) {
    double sum = 0;
    for (double length : tone) sum += std::fabs(length - (isOne(means, length) ? means.one : means.zero));
    return sum / toneWindow / ((means.one - means.zero) / 2);
}

void shapeReading(CycleReader& reader, Detector& own, CycleMeans& means, const std::array<double, toneWindow>& tone) {
    if (toneScatter(tone, means) < scatteredTone) return;
    means.oneWithZero = otherMove * means.one / means.zero;
    means.zeroWithOne = otherMove * means.zero / means.one;
    ToneFilter filter = toneFilter(means);
    if (filter.count == 0) return;
    setToneFilter(reader, filter);
    reader.detector.band = filteredBand;
    own = reader.detector;
}

void retuneToneFilter(CycleReader& reader, const CycleMeans& means) {
    const ToneFilter& filter = reader.filter;
    if (filter.count == 0 || std::fabs(means.zero - filter.zero) < retuneShare * filter.zero) return;
    setToneFilter(reader, toneFilter(means, filter.count));
}
