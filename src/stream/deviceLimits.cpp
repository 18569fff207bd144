#include "stream/deviceLimits.h"

#include "console/console.h"

std::string whyDeviceCannotTake(int zeroLength, int oneLength, long headerToneBytes) {
    if (zeroLength == 1 || oneLength == 1) {
        return formatted("a bit waveform of 1 sample is the mid level alone: the device sees no cycle in it");
    }
    if (zeroLength == oneLength) {
        return formatted("the zero and one bits are both %d samples long: the device cannot tell them apart", zeroLength);
    }
    if (zeroLength > oneLength) {
        return formatted("the zero bit (%d samples) is longer than the one bit (%d): the device takes the shorter "
                         "cycle for a 0, so it reads every bit turned over",
                         zeroLength, oneLength);
    }
    if (oneLength < zeroLength * (1 + leastContrast)) {
        return formatted("the one bit (%d samples) is less than %.0f %% longer than the zero bit (%d): the device "
                         "cannot tell them apart reliably",
                         oneLength, 100 * leastContrast, zeroLength);
    }
    return whyToneTooShort(headerToneBytes);
}

std::string whyToneTooShort(long headerToneBytes) {
    if (headerToneBytes >= leastHeaderTone) return "";
    return formatted("the header tone of %ld bytes is too short for the device to learn the bit lengths from (it needs %ld)",
                     headerToneBytes, leastHeaderTone);
}
