// What the load device can take of the bit waveforms and the header tone. It tells a 0 bit
// from a 1 by the length of its cycle, the shorter being the 0, and learns the two lengths
// from the header tone's 0x55 bytes before the sync byte. The converter warns when its file
// breaks a rule, and the verifier learns a tone by the same rules; the words for a rule
// broken are in deviceRuleWords.h, above the reader, which deals in numbers alone.
#pragma once

// A one-bit cycle must be at least this share longer than a zero-bit cycle.
constexpr double leastContrast = 0.12;
// Bytes of header tone the device needs to learn the lengths from.
constexpr long leastHeaderTone = 8;

// The first rule a load breaks, with the numbers that show it: the reader finds it, and
// the words for it are made where they are printed.
struct DeviceRule {
    enum class Broken { none, oneSample, sameLength, zeroLonger, littleContrast, shortTone };
    Broken broken = Broken::none;
    int zeroLength = 0;  // in samples
    int oneLength = 0;
    long headerToneBytes = 0;
    bool breaks() const { return broken != Broken::none; }
};

// The rule a load drawn with bit waveforms of these lengths (in samples) and this many
// bytes of header tone breaks; none when the device can take it.
DeviceRule ruleBroken(int zeroLength, int oneLength, long headerToneBytes);
// The same for a header tone of this many bytes alone.
DeviceRule toneRuleBroken(long headerToneBytes);
