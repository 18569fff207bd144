#include "options/longOptions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "options/longOptionGrammar.h"
#include "options/outputOptions.h"
#include "options/soundOptions.h"
#include "options/usage.h"

namespace {

void showHelp(const char*, Options&) {
    printUsage();
    printLongOptions();
    endProcess(0);
}

void showVersion(const char*, Options&) {
    say("romsong %s\n", programVersion);
    endProcess(0);
}

void assumeYes(const char*, Options& options) { options.assumeYes = true; }

void keepGoing(const char*, Options& options) { options.keepGoing = true; }

// A file name the run writes at its end; only the report may go to standard output.
std::string nameOfFile(const char* option, const char* value, bool standardOutputAllowed) {
    std::string name = value;
    if (name.empty()) fail(Stream::out, "ERROR: --%s needs a value\n", option);
    if (name == "-" && !standardOutputAllowed) fail(Stream::out, "ERROR: --%s needs a file name, not -\n", option);
    if (name.size() > maxOutName) fail(Stream::out, "ERROR: --%s names a file longer than %zu characters\n", option, maxOutName);
    return name;
}

void playlist(const char* value, Options& options) { options.playlistName = nameOfFile("playlist", value, false); }

void report(const char* value, Options& options) { options.reportName = nameOfFile("report", value, true); }

struct LongOption {
    std::string_view name;  // without the leading "--"
    Value value;
    void (*handle)(const char* value, Options& options);  // value: nullptr when none was given
};

constexpr LongOption longOptions[] = {
    {"help",       Value::none,     showHelp},
    {"version",    Value::none,     showVersion},
    {"yes",        Value::none,     assumeYes},
    {"keep-going", Value::none,     keepGoing},
    {"playlist",   Value::required, playlist},
    {"report",     Value::required, report},
    {"stereo",     Value::joined,   setStereo},
    {"invert",     Value::none,     setInvert},
    {"rate",       Value::required, setRate},
    {"format",     Value::required, setFormat},
    {"times",      Value::none,     setTimes},
    {"play",       Value::none,     setPlay},
    {"listen",     Value::none,     setListen},
    {"device",     Value::required, setDevice},
    {"list-devices", Value::none,   listDevices},
};

}  // namespace

namespace {

using Found = LongMatch<LongOption>;

// The name of a long option argument: what stands between "--" and any '='.
std::string_view nameIn(std::string_view argument) {
    size_t equals = argument.find('=');
    return argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
}

Found findLongOption(int argc, char** argv, int at) { return matchLongOption(argc, argv, at, longOptions); }

// How many single-character edits (insert, delete, replace, swap two neighbours) turn a into b.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The known option a mistyped name most likely meant: the one a name begins (--keep for
// --keep-going), else the closest within two edits; nullptr when none is near.
const LongOption* nearestTo(std::string_view name) {
    const LongOption* nearest = nullptr;
    size_t best = 3;
    for (const LongOption& option : longOptions) {
        if (name.size() >= 3 && option.name.substr(0, name.size()) == name) return &option;
        size_t distance = editDistance(name, option.name);
        if (distance < best && distance < name.size()) {
            best = distance;
            nearest = &option;
        }
    }
    return nearest;
}

// An argument that begins with "--" and is no long option as written.
[[noreturn]] void refuseLongOption(std::string_view argument) {
    std::string_view name = nameIn(argument);
    for (const LongOption& option : longOptions) {
        if (option.name == name) {
            failWithHint("--" + std::string(name) + " takes no value; write --" + std::string(name) + " alone", Stream::out,
                         "%s", "");
        }
    }
    std::string hint = "unknown option --" + std::string(name);
    if (const LongOption* nearest = nearestTo(name)) {
        hint += " (did you mean --" + std::string(nearest->name) + "?)";
    } else {
        hint += "; romsong --help lists the options";
    }
    failWithHint(hint, Stream::out, "%s", "");
}

}  // namespace

int longOptionArguments(int argc, char** argv, int at) { return findLongOption(argc, argv, at).arguments; }

bool reportGoesToStandardOutput(int argc, char** argv) {
    for (int at = 1; at < argc && argv[at][0] == '-'; at += std::max(1, longOptionArguments(argc, argv, at))) {
        Found found = findLongOption(argc, argv, at);
        if (found.option && found.option->name == "report" && found.value && std::strcmp(found.value, "-") == 0) return true;
    }
    return false;
}

int handleLongOption(int argc, char** argv, int at, Options& options) {
    Found found = findLongOption(argc, argv, at);
    if (!found.option && std::string_view(argv[at]).substr(0, 2) == "--") refuseLongOption(argv[at]);
    if (!found.option) return 0;
    if (found.option->value == Value::required && !found.value) {
        fail(Stream::out, "ERROR: --%s needs a value\n", found.option->name.data());
    }
    found.option->handle(found.value, options);
    return found.arguments;
}
