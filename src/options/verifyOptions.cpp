/*
 * Turns the arguments of --verify and --decode into a VerifyCommandLine, driven by one table of
 * long options that also feeds the completion list and the test for whether this command is
 * wanted. parseVerifyOptions walks the arguments once: file names are collected, letters go to
 * takeLetter and long options to takeLongOption, and both record an end through endAt. The walk
 * goes on past most ends, so later options still land in the record. A command line without an end
 * is then checked as a whole by commandLineProblem.
 */
#include "options/verifyOptions.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "options/letterOptions.h"
#include "options/longOptionGrammar.h"

namespace {

using Answer = VerifyOptionsEnd::Answer;

VerifyOptionsEnd wrong(std::string problem) { return {Answer::none, std::move(problem), std::nullopt}; }

struct VerifyOption {
    std::string_view name;  // without the leading "--"
    Value value;
    // A member pointer lets takeLongOption set whichever bool the row names with one statement;
    // null where there is nothing to switch on.
    bool VerifyOptions::*flag;  // set by an option that takes no value
    // Takes the value of one that does (or answers --help); returns where the command line
    // ends, or nothing.
    std::optional<VerifyOptionsEnd> (*handle)(const char* value, VerifyOptions& options);
};

std::optional<VerifyOptionsEnd> plot(const char* value, VerifyOptions& options) {
    // The value is not null here, since takeLongOption refuses a missing one first. An empty one
    // must be refused too: commandLineProblem reads an empty plotName as no --plot at all.
    if (!*value) return wrong("--plot needs a file name");
    options.plotName = value;
    return std::nullopt;
}

std::optional<VerifyOptionsEnd> image(const char* value, VerifyOptions& options) {
    if (!*value) return wrong("--image needs a file name");
    // Appended, so a repeated --image adds another name, while a repeated --plot keeps only the
    // last.
    options.images.push_back(value);
    return std::nullopt;
}

std::optional<VerifyOptionsEnd> channel(const char* value, VerifyOptions& options) {
    std::string_view name = value;
    if (name == "left") {
        options.channel = Channel::left;
    } else if (name == "right") {
        options.channel = Channel::right;
    } else if (name == "mix") {
        options.channel = Channel::mix;
    } else {
        return wrong("--channel takes left, right or mix, not " + std::string(name));
    }
    return std::nullopt;
}

// --help and --version answer here as they do before a conversion.
std::optional<VerifyOptionsEnd> help(const char*, VerifyOptions&) { return VerifyOptionsEnd{Answer::help, "", std::nullopt}; }

std::optional<VerifyOptionsEnd> version(const char*, VerifyOptions&) {
    return VerifyOptionsEnd{Answer::version, "", std::nullopt};
}

// The verify row has neither flag nor handler: verifying is simply decode left false, so --verify
// and --decode together decode, in either order.
constexpr VerifyOption verifyOptions[] = {
    {"verify",      Value::none,     nullptr,                   nullptr},
    {"decode",      Value::none,     &VerifyOptions::decode,     nullptr},
    {"json",        Value::none,     &VerifyOptions::json,       nullptr},
    {"strict",      Value::none,     &VerifyOptions::strict,     nullptr},
    {"keep-failed", Value::none,     &VerifyOptions::keepFailed, nullptr},
    {"plot",        Value::required, nullptr,                   plot},
    {"image",       Value::required, nullptr,                   image},
    {"channel",     Value::required, nullptr,                   channel},
    {"help",        Value::none,     nullptr,                   help},
    {"version",     Value::none,     nullptr,                   version},
};

LongMatch<VerifyOption> findVerifyOption(int argc, char** argv, int at) {
    return matchLongOption(argc, argv, at, verifyOptions);
}

bool startsVerifyCommand(const VerifyOption& option) { return option.name == "verify" || option.name == "decode"; }

// The first end of a command line stands: what comes after it is still read into the
// options, but neither tells nor ends anything.
void endAt(std::optional<VerifyOptionsEnd>& end, std::optional<VerifyOptionsEnd> reason) {
    // For --channel up --help the wrong channel stands and the help is dropped. An empty reason
    // changes nothing, so handlers' results can be passed in unchecked.
    if (!end) end = std::move(reason);
}

// -d, -o and the device letters.
bool isVerifyLetter(char letter) {
    return letter == 'd' || letter == 'o' || deviceLetters.find(letter) != std::string_view::npos;
}

// A letter option, taken as the converter takes it.
void takeLetter(VerifyCommandLine& line, const char* argument) {
    VerifyOptions& options = line.options;
    // The caller passes only arguments of two characters or more, so this is a real letter; for
    // -d3 it is d, and the text handed on is 3.
    char letter = argument[1];
    if (!isVerifyLetter(letter)) {
        endAt(line.end, wrong("unknown option " + std::string(argument)));
    } else if (std::optional<LetterRefusal> refused = takeLetterOption(letter, argument + 2, options.conversion)) {
        endAt(line.end, VerifyOptionsEnd{Answer::none, "", std::move(refused)});
    } else if (!line.end) {
        // After an end the letter has still changed the options, but what it tells is no longer
        // kept.
        options.letterLines += letterOptionLine(letter, options.conversion);
    }
}

// The long option at `at`: returns the arguments it took, 0 when it wanted a value the
// command line does not have.
int takeLongOption(VerifyCommandLine& line, int argc, char** argv, int at) {
    LongMatch<VerifyOption> found = findVerifyOption(argc, argv, at);
    if (!found.option) {
        endAt(line.end, wrong(longOptionRefusal(argv[at], knownOptionsOf(verifyOptions))));
        // Nothing tells whether an unknown option has a value, so just the option itself is
        // stepped over.
        return 1;
    }
    if (found.option->value == Value::required && !found.value) {
        endAt(line.end, wrong("--" + std::string(found.option->name) + " needs a value"));
        // Zero would not move the walk forward, so parseVerifyOptions takes it as the sign to
        // stop.
        return 0;  // the last argument
    }
    if (found.option->flag) line.options.*found.option->flag = true;
    if (found.option->handle) endAt(line.end, found.option->handle(found.value, line.options));
    return found.arguments;
}

// What is wrong with a command line whose every option was taken: the files it names, and
// what its outputs ask of them.
std::string commandLineProblem(const VerifyOptions& options) {
    const std::string& outName = options.conversion.outName;
    // Each check overwrites the one before, so the last that applies is told: --verify -o out
    // without a file is told about -o, not about the missing file.
    std::string problem;
    if (options.files.empty()) {
        problem = options.decode ? "no file named: give it the recording to read back, as in romsong --decode game.wav"
                                 : "no file named: give it the file you play or a recording of it, as in romsong --verify "
                                   "game.wav";
    }
    if (!outName.empty() && (!options.decode || options.files.size() != 1)) problem = "-o names the output of --decode with one file";
    if (!options.plotName.empty() && options.files.size() != 1) problem = "--plot draws one file";
    bool readsStandardInput = std::find(options.files.begin(), options.files.end(), "-") != options.files.end();
    if (options.decode && outName.empty() && readsStandardInput) problem = "--decode of standard input (-) needs -o to name the image";
    return problem;
}

}  // namespace

std::vector<KnownOption> verifyLongOptions() { return knownOptionsOf(verifyOptions); }

std::vector<KnownOption> verifyCommandOptions() {
    std::vector<KnownOption> known;
    for (const VerifyOption& option : verifyOptions) {
        if (startsVerifyCommand(option)) known.push_back({option.name, option.value != Value::none, option.value});
    }
    return known;
}

bool wantsVerifyCommand(int argc, char** argv) {
    for (int at = 1; at < argc && argv[at][0] == '-' && argv[at][1] != '\0' && !endsOptions(argv[at]);) {
        LongMatch<VerifyOption> found = findVerifyOption(argc, argv, at);
        if (found.option && startsVerifyCommand(*found.option)) return true;
        // Stepping over a known option's value keeps it from passing for the first file, which
        // would end the search before a later --verify.
        at += found.option ? found.arguments : 1;
    }
    return false;
}

VerifyCommandLine parseVerifyOptions(int argc, char** argv) {
    VerifyCommandLine line;
    VerifyOptions& options = line.options;
    for (int at = 1; at < argc;) {
        std::string_view argument = argv[at];
        // Tested before the dashes are, or this argument would go to takeLongOption as an option.
        // Everything behind it is a file name, even one that starts with a dash.
        if (endsOptions(argument)) {
            options.files.insert(options.files.end(), argv + at + 1, argv + argc);
            break;
        }
        // A lone - is too short to be an option and is kept as a file name, which
        // commandLineProblem later looks for as standard input.
        if (argument.size() < 2 || argument[0] != '-') {
            options.files.emplace_back(argument);
            ++at;
        } else if (argument[1] != '-') {
            takeLetter(line, argv[at]);
            ++at;
        } else if (int taken = takeLongOption(line, argc, argv, at)) {
            at += taken;
        } else {
            break;
        }
    }
    // Returning first lets --help without a file answer with the help rather than "no file named".
    if (line.end) return line;
    if (std::string problem = commandLineProblem(options); !problem.empty()) line.end = wrong(problem);
    return line;
}
