/*
 * Tests the lengths in a fixed order, then the tone, and returns at the first rule broken, so the
 * contrast test meets only a zero bit shorter than the one.
 */
#include "stream/deviceLimits.h"

DeviceRule ruleBroken(int zeroLength, int oneLength, long headerToneBytes) {
    using Broken = DeviceRule::Broken;
    auto rule = [&](Broken broken) { return DeviceRule{broken, zeroLength, oneLength, headerToneBytes}; };
    if (zeroLength == 1 || oneLength == 1) return rule(Broken::oneSample);
    if (zeroLength == oneLength) return rule(Broken::sameLength);
    if (zeroLength > oneLength) return rule(Broken::zeroLonger);
    // A zero bit of 10 samples sets the limit at 11.2: 11 fails, 12 passes.
    if (oneLength < zeroLength * (1 + leastContrast)) return rule(Broken::littleContrast);
    return toneRuleBroken(headerToneBytes);
}

DeviceRule toneRuleBroken(long headerToneBytes) {
    DeviceRule rule;
    rule.headerToneBytes = headerToneBytes;
    if (headerToneBytes < leastHeaderTone) rule.broken = DeviceRule::Broken::shortTone;
    return rule;
}
