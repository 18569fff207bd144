// Samples as a WAV holds them, made floats of full scale 1: the page hands a WAV's own
// samples over, and a sound file read here gives its 8- and 16-bit PCM this way, cheaper
// than the library's conversion and to the very values it gives.
#pragma once

#include <cstddef>
#include <cstdint>

// 8-bit PCM is unsigned, the wider forms signed; all but float (the machine's own) are
// little-endian.
enum class PcmForm { float32, unsigned8, signed16, signed24, signed32 };

// Whether the machine's byte order is little-endian, as a WAV's is.
constexpr bool hostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Bytes per sample.
size_t pcmWidth(PcmForm form);
// Makes `count` samples of `form` floats.
void pcmToFloats(const uint8_t* from, float* to, size_t count, PcmForm form);
