#include "options/parseOptions.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "console/console.h"
#include "console/shellWord.h"
#include "options/chainTestOptions.h"
#include "options/letterOptions.h"
#include "options/longOptions.h"
#include "options/optionText.h"
#include "options/outputOptions.h"
#include "options/refusalHints.h"
#include "options/soundOptions.h"
#include "options/usage.h"
#include "platform/platform.h"
#include "options/groupQueue.h"

namespace {

// Where the options end and the load groups begin.
int firstGroupAt(int argc, char** argv) {
    int at = 1;
    while (at < argc && argv[at][0] == '-' && !endsOptions(argv[at])) at += std::max(1, longOptionArguments(argc, argv, at));
    return std::min(at + (at < argc && endsOptions(argv[at]) ? 1 : 0), argc);
}

// Whether -o names the file that standard output already is: "-", or the same open file
// by another name (/dev/stdout, the file the shell redirected to), for the one group.
bool namesStandardOutput(const std::string& name, size_t groups) {
    if (name == "-") return true;
    if (groups != 1 || name.empty()) return false;
    std::optional<FileId> output = fileIdOf(name);
    return output && output == fileIdOfDescriptor(1);
}

// With standard output taken by the data, console text goes to standard error from the
// first message on. The last -o among the options decides.
bool dataTakesStandardOutput(int argc, char** argv) {
    int first = firstGroupAt(argc, argv);
    std::string name;
    for (int i = 1; i < first; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == 'o') name = readFileName(argv[i] + 2);
    }
    std::set<std::string> groups(argv + first, argv + argc);
    return namesStandardOutput(name, groups.size());
}

// An option written after the first image would have changed nothing yet be taken for an
// image, and the groups before it converted without it: the run ends before anything is
// written. A file of that name is still a group, as is any name written as a path (./-f4).
void refuseLateOption(const char* argument, const std::string& firstImage) {
    bool option = argument[0] == '-' && (isOptionLetter(argument[1]) || argument[1] == '-');
    std::error_code error;
    if (option && !std::filesystem::exists(argument, error)) {
        std::string word = shellWord(argument);
        failWithHint(formatted(refusalHints::lateOption, word.c_str(), word.c_str(), shellWord(firstImage).c_str(),
                               shellWord(std::string("./") + argument).c_str()),
                     Stream::out, "ERROR: option %s comes after the first image: options go before the images; nothing written\n",
                     argument);
    }
}

// Reads the options before the first image into `options`; returns where the images start.
int readOptionWords(int argc, char** argv, Options& options) {
    int arg = 1;
    while (arg < argc && argv[arg][0] == '-') {
        if (endsOptions(argv[arg])) return arg + 1;
        if (int used = handleLongOption(argc, argv, arg, options)) {
            arg += used;
            continue;
        }
        if (argv[arg][1]) options.written.push_back(std::string("-") + argv[arg][1]);
        handleLetterOption(argv[arg][1], argv[arg][1] ? argv[arg] + 2 : argv[arg] + 1, options);
        ++arg;
    }
    return arg;
}

// The load groups from argument `first` on, each distinct text once.
std::vector<std::string> readGroups(int argc, char** argv, int first) {
    GroupQueue queue;
    // Behind "--" nothing is taken for an option.
    bool optionsEnded = first > 1 && endsOptions(argv[first - 1]);
    for (int arg = first; arg < argc; ++arg) {
        if (std::strlen(argv[arg]) > maxGroupText) {
            fail(Stream::out, "ERROR: a load group argument is longer than %zu characters\n", maxGroupText);
        }
        if (!optionsEnded) refuseLateOption(argv[arg], queue.texts.empty() ? "" : queue.texts.front());
        addGroup(queue, argv[arg]);
    }
    return std::move(queue.texts);
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options options;
    bool dataOnStandardOutput = dataTakesStandardOutput(argc, argv);
    if (dataOnStandardOutput || reportGoesToStandardOutput(argc, argv)) moveConsoleToErrorStream();
    int first = readOptionWords(argc, argv, options);
    settleOutputOptions(options);
    options.groups = readGroups(argc, argv, first);
    options.toStdout = dataOnStandardOutput;
    settleSoundOptions(options);
    settleChainTestOptions(options);
    if (options.groups.empty() && !options.listen && !options.chainTest) {
        printUsage();
        endAfterText();
    }
    if (options.groups.size() > 1) {
        if (options.toStdout) {
            failWithHint(refusalHints::oneGroupToStandardOutput, Stream::out,
                         "ERROR: -o- sends one load group to standard output, not %zu\n", options.groups.size());
        }
        options.outPrefix = options.outName;
    }
    return options;
}
