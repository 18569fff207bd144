/*
 * Stores the choices for the output's form in the Options record, then settles them against each
 * other. The setters can run in any order and check only their own value. settleOutputOptions must
 * follow them all, since -r and -k may stand after the options they affect.
 */
#include "options/outputOptions.h"

#include <string>
#include <string_view>

#include "console/console.h"

namespace {

template <typename T>
struct Choice {
    std::string_view text;
    T value;
};

constexpr Choice<Stereo> stereoChoices[] = {
    {"left", Stereo::silent},
    {"both", Stereo::both},
    {"opposite", Stereo::opposite},
};

constexpr Choice<int32_t> rateChoices[] = {
    {"22050", 22050},
    {"44100", 44100},
    {"48000", 48000},
    {"96000", 96000},
};

constexpr Choice<int32_t> formatChoices[] = {
    {"u8", 8},
    {"s16", 16},
};

// The value of the choice whose text is exactly `text`, or the end of the run with the
// list of the texts it takes.
template <typename T, size_t N>
T pick(const char* option, const char* text, const Choice<T> (&choices)[N]) {
    // Built while searching, so a refusal for --stereo lists "left, both, opposite".
    std::string list;
    for (const Choice<T>& choice : choices) {
        if (choice.text == text) return choice.value;
        list += (list.empty() ? "" : ", ") + std::string(choice.text);
    }
    fail(Stream::out, "ERROR: --%s takes one of %s, not '%s'\n", option, list.c_str(), text);
}

[[noreturn]] void refuseWithRaw(const char* option) {
    fail(Stream::out, "ERROR: -r writes the load stream's bytes, not audio: %s does not apply\n", option);
}

}  // namespace

void setStereo(const char* value, Options& options) {
    options.stereo = value ? pick("stereo", value, stereoChoices) : Stereo::silent;
}

void setInvert(const char*, Options& options) { options.invert = true; }

void setRate(const char* value, Options& options) { options.outputRate = pick("rate", value, rateChoices); }

void setFormat(const char* value, Options& options) { options.sampleBits = pick("format", value, formatChoices); }

void setTimes(const char*, Options& options) { options.showTimes = true; }

void settleOutputOptions(Options& options) {
    // Must come before the -r checks: with -r --rate 22050 the waveforms become the 22050 Hz ones
    // first, so the rate agrees with them and is let through.
    if (options.outputRate == waveRate(true)) options.use44k = false;  // --rate 22050 is -k
    if (options.rawOutput) {
        if (options.stereo != Stereo::off) refuseWithRaw("--stereo");
        if (options.invert) refuseWithRaw("--invert");
        if (options.sampleBits != 8) refuseWithRaw("--format s16");
        if (options.outputRate != 0 && options.outputRate != waveRate(!options.use44k)) refuseWithRaw("--rate");
        if (options.showTimes) refuseWithRaw("--times");
    }
    // Comes last because the check above takes 0 for a rate not given; -k alone gives 22050 here.
    if (options.outputRate == 0) options.outputRate = waveRate(!options.use44k);
}
