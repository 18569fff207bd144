// What the load device can take of the bit waveforms and the header tone. It tells a 0 bit
// from a 1 by the length of its cycle, the shorter being the 0, and learns the two lengths
// from the header tone's 0x55 bytes before the sync byte. The converter warns with these
// words when its file breaks a rule, and the verifier learns a tone by the same rules.
#pragma once

#include <string>

// A one-bit cycle must be at least this share longer than a zero-bit cycle.
constexpr double leastContrast = 0.12;
// Bytes of header tone the device needs to learn the lengths from.
constexpr long leastHeaderTone = 8;

// Why the device cannot take a load drawn with bit waveforms of these lengths (in
// samples) and this many bytes of header tone; empty when it can.
std::string whyDeviceCannotTake(int zeroLength, int oneLength, long headerToneBytes);
// Why the device cannot learn the bit lengths from this many bytes of header tone; empty
// when it can.
std::string whyToneTooShort(long headerToneBytes);
