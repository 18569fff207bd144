/*
 * Decides whether a load verifies, the length of its tone among the tests.
 */
#include "verify/findings.h"

#include <algorithm>

#include "signal/deviceLimits.h"

std::string whyDeviceCannotTakeLoad(const LoadRecord& load) {
    // A negative toneBytes skips this test and gives no reason against the load.
    return load.toneBytes < 0 ? "" : whyToneTooShort(load.toneBytes);
}

bool loadVerified(const LoadRecord& load) {
    return load.complete() && !load.outOfPhase && whyDeviceCannotTakeLoad(load).empty() &&
           std::all_of(load.pages.begin(), load.pages.end(), [](const PageRecord& page) { return page.checksumRight; });
}

