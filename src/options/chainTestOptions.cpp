#include "options/chainTestOptions.h"

#include "console/console.h"

void setChainTest(const char*, Options& options) { options.chainTest = true; }

void settleChainTestOptions(const Options& options) {
    if (!options.chainTest) return;
    if (!options.groups.empty()) {
        fail(Stream::out, "ERROR: --chain-test writes the test file and takes no image, not %s\n",
             options.groups.front().c_str());
    }
    // At 22050 Hz the loads drawn for 44100 Hz could not be named by options: --rate 22050 is -k.
    if (options.outputRate == waveRate(true)) {
        fail(Stream::out, "ERROR: --chain-test draws its loads at 44100 Hz or more: --rate 22050 does not apply\n");
    }
}
