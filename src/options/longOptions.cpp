/*
 * Matches long options against one table, checks that a needed value is there and runs the entry's
 * handler on the Options. The same table feeds the shell completions and the suggestions for
 * mistyped names, so a new entry reaches them all. The argument counts returned here let a caller
 * step over an option together with a value standing apart.
 */
#include "options/longOptions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "options/chainTestOptions.h"
#include "options/completions.h"
#include "options/letterOptions.h"
#include "options/longOptionGrammar.h"
#include "options/outputOptions.h"
#include "options/soundOptions.h"
#include "options/usage.h"
#include "options/verifyOptions.h"

namespace {

void help(const char*, Options&) { showHelp(); }

void version(const char*, Options&) { showVersion(); }

void assumeYes(const char*, Options& options) { options.assumeYes = true; }

void keepGoing(const char*, Options& options) { options.keepGoing = true; }

// Declared ahead because the table names it, while its body reads that table through
// conversionLongOptions.
void completions(const char* shell, Options&);

// A file name the run writes at its end; only the report may go to standard output.
std::string nameOfFile(const char* option, const char* value, bool standardOutputAllowed) {
    std::string name = value;
    // "--report=" arrives as an empty string rather than nullptr, so it passes the check in
    // handleLongOption and is caught here.
    if (name.empty()) fail(Stream::out, "ERROR: --%s needs a value\n", option);
    if (name == "-" && !standardOutputAllowed) fail(Stream::out, "ERROR: --%s needs a file name, not -\n", option);
    if (name.size() > maxOutName) fail(Stream::out, "ERROR: --%s names a file longer than %zu characters\n", option, maxOutName);
    return name;
}

void playlist(const char* value, Options& options) { options.playlistName = nameOfFile("playlist", value, false); }

void report(const char* value, Options& options) { options.reportName = nameOfFile("report", value, true); }

// A handler of a required option can count on a value, since handleLongOption refuses nullptr
// first; a joined one must accept nullptr.
struct LongOption {
    std::string_view name;  // without the leading "--"
    Value value;
    void (*handle)(const char* value, Options& options);  // value: nullptr when none was given
};

// The order matters to suggestions: the first name that a mistyped one begins wins, so --list
// suggests --listen, not --list-devices.
constexpr LongOption longOptions[] = {
    {"help",       Value::none,     help},
    {"version",    Value::none,     version},
    {"yes",        Value::none,     assumeYes},
    {"keep-going", Value::none,     keepGoing},
    {"playlist",   Value::required, playlist},
    {"report",     Value::required, report},
    {"chain-test", Value::none,     setChainTest},
    {"stereo",     Value::joined,   setStereo},
    {"invert",     Value::none,     setInvert},
    {"rate",       Value::required, setRate},
    {"format",     Value::required, setFormat},
    {"times",      Value::none,     setTimes},
    {"play",       Value::none,     setPlay},
    {"listen",     Value::none,     setListen},
    {"device",     Value::required, setDevice},
    {"list-devices", Value::none,   setListDevices},
    {"completions", Value::required, completions},  // not in --help: what the build installs
};

// The shell's completion of every option, made from the tables themselves.
void completions(const char* shell, Options&) {
    std::optional<std::string> script = completionScript(shell, conversionLongOptions(), verifyLongOptions(), letterOptionForms());
    // fail must not return here, since the next line dereferences script.
    if (!script) fail(Stream::out, "ERROR: --completions takes bash, zsh or fish, not '%s'\n", shell);
    say("%s", script->c_str());
    endAfterText();
}

}  // namespace

namespace {

using Found = LongMatch<LongOption>;

Found findLongOption(int argc, char** argv, int at) { return matchLongOption(argc, argv, at, longOptions); }

// An argument that begins with "--" and is no long option as written. The verifier's own
// options are named too, for a mistyped --verify.
[[noreturn]] void refuseLongOption(std::string_view argument) {
    std::vector<KnownOption> known = knownOptionsOf(longOptions);
    // Added after the converter's options, so on an equal edit distance the converter's name is
    // suggested.
    for (const KnownOption& option : verifyCommandOptions()) known.push_back(option);
    failWithHint(longOptionRefusal(argument, known), Stream::out, "%s", "");
}

}  // namespace

std::vector<KnownOption> conversionLongOptions() { return knownOptionsOf(longOptions); }

// Gives 0 for no match, 1 for an option in a single argument and 2 when the value stands apart.
// The 2 holds even if the command line ends before the value, so at may step past argc.
int longOptionArguments(int argc, char** argv, int at) { return findLongOption(argc, argv, at).arguments; }

// Looks ahead without touching any Options or refusing anything. It ends at the first argument
// without a leading '-' or at "--".
bool reportGoesToStandardOutput(int argc, char** argv) {
    // Letter options count 0 arguments, so max keeps the loop moving. Stepping over a separate
    // value keeps it from being read as an option: in "--device --report=-" the second argument is
    // the device's value.
    for (int at = 1; at < argc && argv[at][0] == '-' && !endsOptions(argv[at]);
         at += std::max(1, longOptionArguments(argc, argv, at))) {
        Found found = findLongOption(argc, argv, at);
        if (found.option && found.option->name == "report" && found.value && std::strcmp(found.value, "-") == 0) return true;
    }
    return false;
}

// Returns how many arguments were used, or 0 for one that does not begin with "--", which is left
// to the caller. A bare "--" would be refused as unknown, so the caller has to deal with it first.
int handleLongOption(int argc, char** argv, int at, Options& options) {
    Found found = findLongOption(argc, argv, at);
    if (!found.option && std::string_view(argv[at]).substr(0, 2) == "--") refuseLongOption(argv[at]);
    if (!found.option) return 0;
    if (found.option->value == Value::required && !found.value) {
        // data() can go to %s because the table's names are string literals, which end in a NUL.
        fail(Stream::out, "ERROR: --%s needs a value\n", found.option->name.data());
    }
    // Only the name is recorded, "--rate" for "--rate=48000", and a repeated option is recorded
    // again.
    options.written.push_back("--" + std::string(found.option->name));
    found.option->handle(found.value, options);
    return found.arguments;
}
