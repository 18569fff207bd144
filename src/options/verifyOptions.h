// The command line of --verify and --decode, read once into a record: the long options
// by the converter's grammar, the letters by the converter's own handler, so that -d, -o
// and the device letters (for --image) mean what they mean there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decodeConfig.h"
#include "options/letterOptions.h"
#include "options/longOptionGrammar.h"
#include "options/options.h"

struct VerifyOptions {
    bool decode = false;      // --decode: the loads back into images
    bool json = false;        // --json: the JSON document alone on standard output
    bool strict = false;      // --strict: a marginal file counts as not verified
    bool keepFailed = false;  // --keep-failed: --decode writes the image of a failed load too
    Channel channel = Channel::automatic;
    std::string plotName;             // --plot: the SVG picture of the one file
    std::vector<std::string> images;  // --image: what the loads should carry, in order
    // The converter's options as the letters set them: -d (the detail level), -o (the decoded
    // image's name), the device an image is converted for, to compare with (--image).
    Options conversion;
    std::vector<std::string> files;
    // What the letters tell as they are taken ("Control byte set to e6\n"), in their order:
    // printed once the console's stream is chosen, so that --json keeps them off standard output.
    std::string letterLines;
};

// The letters the command takes, as the converter takes them: -d (the detail level), -o (the
// decoded image's name), and the device letters, which change what a load holds, for
// --image; the converter's other letters only change how a load sounds.
constexpr std::string_view deviceLetters = "tbcsmp";

// Every long option of the command, for the shell's completion.
std::vector<KnownOption> verifyLongOptions();
// The options that make a command line this command's, as a mistyped one is told of them.
std::vector<KnownOption> verifyCommandOptions();
// Whether the command line asks for this command: --verify or --decode stands among the
// options before the first file.
bool wantsVerifyCommand(int argc, char** argv);
// Where a command line ends the run before any file is read: what it asked for is to be
// printed (--help, --version), or it is wrong.
struct VerifyOptionsEnd {
    enum class Answer { none, help, version };
    Answer answer = Answer::none;          // the text asked for
    std::string problem;                   // to be told with the usage text: "no file named"
    std::optional<LetterRefusal> refusal;  // a letter the converter refuses, told as it tells it
};
// The command line read into the options, the arguments after its end too, so that where
// the console goes is known whatever their order; and the first end it comes to, if any.
// Nothing is printed here.
struct VerifyCommandLine {
    VerifyOptions options;
    std::optional<VerifyOptionsEnd> end;
};
VerifyCommandLine parseVerifyOptions(int argc, char** argv);
