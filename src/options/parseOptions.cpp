#include "options/parseOptions.h"

#include <cstring>

#include "console/console.h"
#include "options/letterOptions.h"
#include "options/longOptions.h"
#include "options/optionText.h"
#include "options/usage.h"
#include "queue/groupQueue.h"

namespace {

// With -o- the data takes standard output, so console text goes to standard error from
// the first message on. The last -o among the options decides.
bool lastOutNameIsStdout(int argc, char** argv) {
    bool toStdout = false;
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        if (argv[i][1] == 'o') toStdout = readFileName(argv[i] + 2) == "-";
    }
    return toStdout;
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options options;
    if (lastOutNameIsStdout(argc, argv)) consoleOut = errorOut;
    int arg = 1;
    while (arg < argc && argv[arg][0] == '-') {
        if (int used = handleLongOption(argc, argv, arg, options)) {
            arg += used;
            continue;
        }
        handleLetterOption(argv[arg][1], argv[arg][1] ? argv[arg] + 2 : argv[arg] + 1, options);
        ++arg;
    }
    GroupQueue queue;
    for (; arg < argc; ++arg) {
        if (std::strlen(argv[arg]) > maxGroupText) {
            fail(Stream::out, "ERROR: a load group argument is longer than %zu characters\n", maxGroupText);
        }
        addGroup(queue, argv[arg]);
    }
    options.groups = std::move(queue.texts);
    if (options.groups.empty()) {
        printUsage();
        endProcess(0);
    }
    if (options.groups.size() > 1) {
        if (options.toStdout) {
            fail(Stream::out, "ERROR: -o- sends one load group to standard output, not %zu\n", options.groups.size());
        }
        options.outPrefix = options.outName;
    }
    return options;
}
