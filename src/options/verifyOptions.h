// The command line of --verify and --decode, read once into a record: the long options
// by the converter's grammar, the letters by the converter's own handler, so that -d, -o
// and the device letters (-t, -b, -c, -s, -m, -p, for --image) mean what they mean there.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "options/letterOptions.h"
#include "options/longOptionGrammar.h"
#include "options/options.h"

// Which channel of the recording carries the load.
enum class Channel { automatic, left, right, mix };

// How a run of the command ends, the worst of its files: every file verified, any did not,
// or a file could not be read or written, or the command line is wrong.
enum VerifyStatus { allVerified = 0, notVerified = 1, unreadable = 2 };

struct VerifyOptions {
    bool decode = false;      // --decode: the loads back into images
    bool json = false;        // --json: the JSON document alone on standard output
    bool strict = false;      // --strict: a marginal file counts as not verified
    bool keepFailed = false;  // --keep-failed: --decode writes the image of a failed load too
    Channel channel = Channel::automatic;
    std::string plotName;             // --plot: the SVG picture of the one file
    std::vector<std::string> images;  // --image: what the loads should carry, in order
    Options letters;  // -d (the detail level), -o (the decoded image's name), the device
    std::vector<std::string> files;
};

// The command lines of --verify and --decode, in --help and after a wrong one.
constexpr const char* verifyUsage =
    "usage: romsong --verify [--json] [--strict] [--plot FILE.svg] [--channel left|right|mix]\n"
    "                        [--image GAME.bin]... [-d#] [device letters] FILE...\n"
    "       romsong --decode [--keep-failed] [same options] [-oNAME] FILE...\n"
    "     -d0 the verdict alone, -d1 a line per load (default), -d2 its cycles,\n"
    "     -d3 a line per page; --image compares each load with what converting the\n"
    "     image sends, with the device letters given (-t, -b, -c, -s, -m, -p)\n";

// The options that make a command line this command's, as a mistyped one is told of them.
std::vector<KnownOption> verifyCommandOptions();
// Whether the command line asks for this command: --verify or --decode stands among the
// options before the first file.
bool wantsVerifyCommand(int argc, char** argv);
// Where a command line ends the run before any file is read: what it asked for is printed
// (--help, --version), or it is wrong.
struct VerifyOptionsEnd {
    VerifyStatus status = unreadable;
    std::string problem;                   // to be told with the usage text: "no file named"
    std::optional<LetterRefusal> refusal;  // a letter the converter refuses, told as it tells it
};
// The options, or the end the command line comes to.
std::variant<VerifyOptions, VerifyOptionsEnd> parseVerifyOptions(int argc, char** argv);
