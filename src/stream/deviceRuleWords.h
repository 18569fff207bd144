// The words for a rule of the load device broken: the converter's warning when it writes
// such a file, and the verifier's reason when it reads one.
#pragma once

#include <string>

#include "stream/deviceLimits.h"

// Why the device cannot take the load, in the converter's words; empty for none.
std::string whyDeviceCannotTake(const DeviceRule& rule);

// The words at once, for the converter, which knows the numbers.
std::string whyDeviceCannotTake(int zeroLength, int oneLength, long headerToneBytes);
std::string whyToneTooShort(long headerToneBytes);
