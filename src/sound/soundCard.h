// The sound card: samples played to an output device or recorded from an input, one
// blocking stream at a time. The one user of PortAudio; a build without it has no device
// and says so in every answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Whether this build reaches the sound card at all.
bool soundCardBuilt();

struct SoundDevice {
    std::string name;
    int outputChannels = 0;
    int inputChannels = 0;
    bool defaultOutput = false;
    bool defaultInput = false;
};

// The devices the system offers; empty, with the reason in `why`, when it offers none.
std::vector<SoundDevice> soundDevices(std::string& why);

enum class Direction { play, record };

struct SoundStream;
struct SoundStreamEnd {
    void operator()(SoundStream* stream) const;  // stops at once: what is still queued is dropped
};
using SoundStreamPointer = std::unique_ptr<SoundStream, SoundStreamEnd>;

// A started stream on the device of that name ("" for the system's default): its exact
// name, or the one device whose name holds it. Playing takes the samples as a WAV file
// holds them (8-bit unsigned or 16-bit signed); recording takes 16 bits. Empty, with the
// reason in `why`, when there is no such device or it refuses the form. A recording takes
// at most the channels its input has.
SoundStreamPointer openSoundStream(Direction direction, const std::string& device, int32_t sampleRate, int channels,
                                   int bitsPerSample, std::string& why);
// The name of the device the stream uses, and the channels of each frame.
const std::string& soundDeviceName(const SoundStream& stream);
int soundChannels(const SoundStream& stream);
// Plays whole frames; returns once the card has taken them.
bool playSamples(SoundStream& stream, const uint8_t* bytes, size_t count, std::string& why);
// Waits until what was played has been heard, then ends the stream.
bool drainSound(SoundStreamPointer& stream, std::string& why);
// Records `count` frames (interleaved, 16-bit samples s given as s / 32768), waiting for
// them; false on a device error.
bool recordSamples(SoundStream& stream, float* frames, size_t count, std::string& why);
