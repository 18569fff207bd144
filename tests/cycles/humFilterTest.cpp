// Mains hum taken out before the crossings are sought: a recording under hum as strong as
// the signal reads right end to end, while a clean one, or one under faint hum, is read
// sample for sample as it is, the remover never switched on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cycles/humFilter.h"
#include "testSupport.h"
#include "verify/wavMaker.h"

namespace {

// Hum at `hertz` and a third of it at its third harmonic, its RMS `db` over the signal's,
// added to the signal's samples; the sum scaled back under full scale.
std::vector<float> hummed(const std::vector<float>& signal, double db, double hertz, double rate) {
    double mean = 0, squares = 0;
    for (float s : signal) mean += s;
    mean /= static_cast<double>(signal.size());
    for (float s : signal) squares += (s - mean) * (s - mean);
    double rms = std::sqrt(squares / static_cast<double>(signal.size()));
    double amplitude = rms * std::pow(10, db / 20) * std::sqrt(2) / std::sqrt(1 + 1.0 / 9);
    std::vector<float> out(signal.size());
    double peak = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        double phase = 2 * M_PI * hertz * static_cast<double>(i) / rate + 0.3;
        double value = signal[i] + amplitude * (std::sin(phase) + std::sin(3 * phase) / 3);
        out[i] = static_cast<float>(value);
        peak = std::max(peak, std::fabs(value));
    }
    if (peak > 0.99) {
        for (float& s : out) s = static_cast<float>(s * 0.99 / peak);
    }
    return out;
}

bool humShows(const std::vector<float>& samples, double rate) {
    HumRemover remover = makeHumRemover(rate);
    return watchForHum(remover, samples.data(), samples.size());
}

class HumFilter : public ScratchTest {};

// Loads that the crossing search lost under hum of the signal's own level and more, of
// both devices and at both rates, now read right; faint hum and a clean recording leave
// the remover off, even at the longest bit cycles a load can be drawn with.
TEST_F(HumFilter, HumAsStrongAsTheSignalIsTakenOutAndAFaintOneLeftAlone) {
    writeFile("a.bin", startingImage(4096, 11));
    struct Case {
        const char* options;
        double db;
        double hertz;
        bool shows;
    };
    const Case cases[] = {
        {"-f1", 0, 50, true},       {"-f1", 6, 60, true},      {"-k -f2", 2, 50, true},
        {"-ts -f3", 0, 60, true},   {"-ts -f0", 0, 50, true},  {"-f1", -20, 50, false},
        {"-040 -180", -20, 60, false}, {"-k -f4", -20, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " hum " + std::to_string(c.db) + " dB at " + std::to_string(c.hertz));
        ASSERT_EQ(runWords(std::string("-d0 -oclean.wav ") + c.options + " a.bin").status, 0);
        std::vector<float> clean = floatsOf(readFile("clean.wav"));
        double rate = std::string(c.options).find("-k") == std::string::npos ? 44100 : 22050;
        EXPECT_FALSE(humShows(clean, rate));
        std::vector<float> samples = hummed(clean, c.db, c.hertz, rate);
        EXPECT_EQ(humShows(samples, rate), c.shows);
        writeFile("hum.wav", riffWave({chunk("fmt ", floatFormat(static_cast<int>(rate), 1)), chunk("data", floatData(samples))}));
        RunResult verify = run({"--verify", "-d0", "hum.wav"});
        EXPECT_EQ(verify.status, 0) << verify.out;
        EXPECT_EQ(verify.out.rfind("hum.wav: verified (1 load, 16 pages, margin ", 0), 0u) << verify.out;
        EXPECT_EQ(run({"--decode", "-d0", "hum.wav"}).status, 0);
        EXPECT_TRUE(exists("hum.bin") && readFile("hum.bin") == readFile("a.bin"));
        std::filesystem::remove(path("hum.bin"));
    }
}

// The high-pass takes the hum's fundamental down to a few percent and passes the bit
// cycles' fundamentals whole; a sample that is no number, or too large to add, stays in
// neither the watch nor the filter.
TEST(HumRemover, PassesBitCyclesAndStopsHum) {
    const double rate = 44100;
    auto gain = [&](double hertz) {
        HumRemover remover = makeHumRemover(rate);
        remover.on = true;
        std::vector<float> wave(static_cast<size_t>(rate / 2)), out;
        for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<float>(std::sin(2 * M_PI * hertz * static_cast<double>(i) / rate));
        const float* filtered = removeHum(remover, wave.data(), wave.size(), out);
        float peak = 0;
        for (size_t i = wave.size() / 2; i < wave.size(); ++i) peak = std::max(peak, std::fabs(filtered[i]));
        return peak;
    };
    EXPECT_LT(gain(50), 0.03f);
    EXPECT_LT(gain(60), 0.05f);
    EXPECT_GT(gain(2205), 0.98f);  // the 0 bit's cycle of 20 samples, the slowest a speed draws
    EXPECT_GT(gain(551), 0.75f);   // the longest cycle a user may draw, 80 samples

    // A watch that meets such samples, and hum after them, starts the filter from a level.
    std::vector<float> samples(static_cast<size_t>(rate / 5)), out;
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 50 * static_cast<double>(i) / rate));
    for (size_t i : {3, 217, 218}) samples[i] = std::nanf("");
    for (size_t i : {4, 440, 1100}) samples[i] = 1e38f;
    std::fill_n(samples.begin() + 3600, 8, 1e38f);  // the second span's last window sums past any number
    HumRemover remover = makeHumRemover(rate);
    ASSERT_TRUE(watchForHum(remover, samples.data(), samples.size()));
    const float* filtered = removeHum(remover, samples.data(), samples.size(), out);
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_TRUE(std::isfinite(filtered[i])) << i;
}

}  // namespace
