#include "run/run.h"
#include "verify/verifyCommand.h"

int main(int argc, char** argv) {
    if (wantsVerifyCommand(argc, argv)) return runVerifyCommand(argc, argv);
    return runConversion(argc, argv);
}
