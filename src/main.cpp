#include "console/console.h"
#include "options/parseOptions.h"
#include "platform/platform.h"
#include "run/run.h"
#include "verify/listen.h"
#include "verify/verifyCommand.h"

// The one place that chooses what a command line does: --verify and --decode read
// recordings, --listen reads the sound card, and every other line converts its groups
// into files or, with --play, onto the sound card.
int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    bufferConsole(isTerminal(1));
    if (wantsVerifyCommand(argc, argv)) return runVerifyCommand(argc, argv);
    Options options = parseOptions(argc, argv);
    if (options.listen) return listenAndVerify(options);
    return convertGroups(options);
}
