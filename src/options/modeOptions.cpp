#include "options/modeOptions.h"

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "options/refusalHints.h"

namespace {

enum Mode : uint8_t { converting = 1, playing = 2, listening = 4, chainTesting = 8 };
constexpr uint8_t everyMode = converting | playing | listening | chainTesting;
constexpr uint8_t makingTheSignal = converting | playing;

struct OptionModes {
    std::string_view option;  // as written, without its value
    uint8_t modes;            // the modes that take it
};

// Playing writes no file; listening records, so it takes the detail, the recording's
// file and rate, and the card; the chain test chooses every setting itself and takes
// only the file's name and form.
constexpr OptionModes optionModes[] = {
    {"-0",             makingTheSignal},
    {"-1",             makingTheSignal},
    {"-b",             makingTheSignal},
    {"-c",             makingTheSignal},
    {"-d",             everyMode},
    {"-f",             makingTheSignal},
    {"-h",             makingTheSignal},
    {"-i",             makingTheSignal},
    {"-k",             converting | playing | listening},  // the rate: --rate 22050
    {"-m",             makingTheSignal},
    {"-o",             converting | listening | chainTesting},
    {"-p",             makingTheSignal},
    {"-r",             converting},
    {"-s",             makingTheSignal},
    {"-t",             makingTheSignal},
    {"-v",             makingTheSignal | chainTesting},
    {"--help",         everyMode},
    {"--version",      everyMode},
    {"--yes",          makingTheSignal},
    {"--keep-going",   makingTheSignal},
    {"--playlist",     converting},
    {"--report",       makingTheSignal},
    {"--stereo",       makingTheSignal | chainTesting},
    {"--invert",       makingTheSignal | chainTesting},
    {"--rate",         everyMode},
    {"--format",       makingTheSignal | chainTesting},
    {"--times",        makingTheSignal | chainTesting},
    {"--play",         playing},
    {"--listen",       listening},
    {"--chain-test",   chainTesting},
    {"--device",       playing | listening},
    {"--list-devices", everyMode},
};

// What a mode says of an option it does not take, and the way out (a %s for the option);
// converting refuses only --device.
struct ModeRefusal {
    Mode mode;
    const char* format;
    const char* hint;
};
constexpr ModeRefusal modeRefusals[] = {
    {converting, "ERROR: %s chooses the card of --play or --listen\n",                                  refusalHints::deviceAlone},
    {playing,    "ERROR: --play plays on the sound card and writes no file: %s does not apply\n",        refusalHints::playWritesNoFile},
    {listening,  "ERROR: --listen records from the sound card and verifies what it hears: %s does not apply\n", refusalHints::listenTakesNot},
    {chainTesting, "ERROR: --chain-test writes a load of every setting worth trying: %s does not apply\n", refusalHints::chainTestChooses},
};

// An option missing from the table is taken by every mode, as before there was one.
uint8_t modesTaking(std::string_view option) {
    for (const OptionModes& entry : optionModes) {
        if (entry.option == option) return entry.modes;
    }
    return everyMode;
}

}  // namespace

void refuseOptionsTheModeDoesNotTake(const Options& options) {
    Mode mode = options.chainTest ? chainTesting : options.play ? playing : options.listen ? listening : converting;
    for (const std::string& option : options.written) {
        if (modesTaking(option) & mode) continue;
        for (const ModeRefusal& refusal : modeRefusals) {
            if (refusal.mode == mode) {
                failWithHint(formatted(refusal.hint, option.c_str()), Stream::out, refusal.format, option.c_str());
            }
        }
    }
}
