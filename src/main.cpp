#include "console/console.h"
#include "platform/platform.h"
#include "run/run.h"
#include "verify/verifyCommand.h"

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    bufferConsole(isTerminal(1));
    if (wantsVerifyCommand(argc, argv)) return runVerifyCommand(argc, argv);
    return runConversion(argc, argv);
}
