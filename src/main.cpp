#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    return runConversion(argc, argv);
}
