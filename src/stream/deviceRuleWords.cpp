/*
 * Turns the outcome of the device tests into one sentence with the numbers that show it. The tests
 * stay in deviceLimits: the functions that take numbers run them and hand the DeviceRule to the
 * switch, which holds the wording for both. An empty string means no rule is broken, so callers
 * can test the text itself.
 */
#include "stream/deviceRuleWords.h"

#include "console/console.h"

std::string whyDeviceCannotTake(const DeviceRule& rule) {
    switch (rule.broken) {
    case DeviceRule::Broken::none:
        return "";
    case DeviceRule::Broken::oneSample:
        return "a bit waveform of 1 sample is the mid level alone: the device sees no cycle in it";
    case DeviceRule::Broken::sameLength:
        return formatted("the zero and one bits are both %d samples long: the device cannot tell them apart", rule.zeroLength);
    case DeviceRule::Broken::zeroLonger:
        return formatted("the zero bit (%d samples) is longer than the one bit (%d): the device takes the shorter "
                         "cycle for a 0, so it reads every bit turned over",
                         rule.zeroLength, rule.oneLength);
    case DeviceRule::Broken::littleContrast:
        return formatted("the one bit (%d samples) is less than %.0f %% longer than the zero bit (%d): the device "
                         "cannot tell them apart reliably",
                         rule.oneLength, 100 * leastContrast, rule.zeroLength);
    case DeviceRule::Broken::shortTone:
        return formatted("the header tone of %ld bytes is too short for the device to learn the bit lengths from (it "
                         "needs %ld)",
                         rule.headerToneBytes, leastHeaderTone);
    }
    // Reached only by a value outside the enumerators; without a default label, a compiler can
    // warn of a new rule that has no words.
    return "";
}

std::string whyDeviceCannotTake(int zeroLength, int oneLength, long headerToneBytes) {
    return whyDeviceCannotTake(ruleBroken(zeroLength, oneLength, headerToneBytes));
}

// The bit lengths stay 0 in this rule, which the short tone's sentence does not print.
std::string whyToneTooShort(long headerToneBytes) { return whyDeviceCannotTake(toneRuleBroken(headerToneBytes)); }
