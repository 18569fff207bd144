#include "sound/soundCard.h"

#ifdef ROMSONG_SOUND_CARD
#include <portaudio.h>

#include <algorithm>

#include "platform/platform.h"

struct SoundStream {
    PaStream* stream = nullptr;
    std::string deviceName;
    int channels = 1;
    size_t frameBytes = 1;
    std::vector<int16_t> recorded;  // a block as the card gave it
};

namespace {

// PortAudio is loaded when the sound card is first used: a conversion or a check does not
// pay the loader for it, nor for the sound systems it brings (ALSA, JACK). The calls the
// program makes, one row each:
#define PORTAUDIO_CALLS(call)                                                                                      \
    call(Pa_Initialize) call(Pa_Terminate) call(Pa_GetErrorText) call(Pa_GetDeviceCount) call(Pa_GetDeviceInfo)  \
        call(Pa_GetDefaultOutputDevice) call(Pa_GetDefaultInputDevice) call(Pa_OpenStream) call(Pa_StartStream)  \
            call(Pa_StopStream) call(Pa_AbortStream) call(Pa_CloseStream) call(Pa_WriteStream) call(Pa_ReadStream)

struct PortAudio {
#define PORTAUDIO_POINTER(name) decltype(&::name) name = nullptr;
    PORTAUDIO_CALLS(PORTAUDIO_POINTER)
#undef PORTAUDIO_POINTER
};

// The calls, once the library is loaded; every use of them comes after loadPortAudio.
PortAudio pa;

bool loadPortAudio(std::string& why) {
    return loadCallsOnce(pa, "the sound card's library", [](std::string& failure) {
        void* library = openLibrary(ROMSONG_PORTAUDIO_LIBRARY, failure);
        bool loaded = library != nullptr;
#define PORTAUDIO_LOAD(name) loaded = loaded && loadCall(library, #name, pa.name, failure);
        PORTAUDIO_CALLS(PORTAUDIO_LOAD)
#undef PORTAUDIO_LOAD
        return loaded;
    }, why);
}

// The sound system tells on standard error of every device it looks for and does not find.
template <typename Call>
PaError quietly(Call call) {
    int saved = muteErrorStream();
    PaError error = call();
    restoreErrorStream(saved);
    return error;
}

// Loads and starts PortAudio; false with the reason in `why` when it cannot.
bool startPortAudio(std::string& why) {
    if (!loadPortAudio(why)) return false;
    PaError error = quietly(pa.Pa_Initialize);
    if (error != paNoError) why = pa.Pa_GetErrorText(error);
    return error == paNoError;
}

// PortAudio counts its users: each stream, and each look at the devices, holds it once.
struct PortAudioUse {
    std::string why;
    bool started = startPortAudio(why);
    ~PortAudioUse() {
        if (started) pa.Pa_Terminate();
    }
};

std::vector<SoundDevice> listDevices() {
    std::vector<SoundDevice> devices;
    PaDeviceIndex defaultOutput = pa.Pa_GetDefaultOutputDevice(), defaultInput = pa.Pa_GetDefaultInputDevice();
    for (PaDeviceIndex i = 0; i < pa.Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = pa.Pa_GetDeviceInfo(i);
        devices.push_back({info->name, info->maxOutputChannels, info->maxInputChannels, i == defaultOutput,
                           i == defaultInput});
    }
    return devices;
}

int channelsOf(const SoundDevice& device, Direction direction) {
    return direction == Direction::play ? device.outputChannels : device.inputChannels;
}

// The device a name asks for: the default, the one of that exact name, or the only one
// whose name holds it; -1 with the reason in `why` when there is none.
PaDeviceIndex findDevice(const std::string& name, Direction direction, std::string& why) {
    const char* way = direction == Direction::play ? "output" : "input";
    if (name.empty()) {
        PaDeviceIndex found = direction == Direction::play ? pa.Pa_GetDefaultOutputDevice() : pa.Pa_GetDefaultInputDevice();
        if (found == paNoDevice) why = std::string("no sound ") + way + " device found";
        return found == paNoDevice ? -1 : found;
    }
    std::vector<SoundDevice> devices = listDevices();
    PaDeviceIndex holding = -1;
    size_t holders = 0;
    for (size_t i = 0; i < devices.size(); ++i) {
        if (channelsOf(devices[i], direction) == 0) continue;
        if (devices[i].name == name) return static_cast<PaDeviceIndex>(i);
        if (devices[i].name.find(name) != std::string::npos) {
            holding = static_cast<PaDeviceIndex>(i);
            ++holders;
        }
    }
    if (holders == 1) return holding;
    why = holders == 0 ? "no sound " + std::string(way) + " device named " + name
                       : std::to_string(holders) + " sound " + way + " devices have " + name + " in their name";
    return -1;
}

}  // namespace

bool soundCardBuilt() { return true; }

std::vector<SoundDevice> soundDevices(std::string& why) {
    PortAudioUse use;
    if (!use.started) {
        why = use.why;
        return {};
    }
    std::vector<SoundDevice> devices = listDevices();
    if (devices.empty()) why = "no sound device found";
    return devices;
}

void SoundStreamEnd::operator()(SoundStream* stream) const {
    if (stream->stream) {
        pa.Pa_AbortStream(stream->stream);
        pa.Pa_CloseStream(stream->stream);
    }
    delete stream;
    pa.Pa_Terminate();
}

SoundStreamPointer openSoundStream(Direction direction, const std::string& device, int32_t sampleRate, int channels,
                                   int bitsPerSample, std::string& why) {
    if (!startPortAudio(why)) return nullptr;
    // From here on the pointer's end gives PortAudio back.
    SoundStreamPointer sound(new SoundStream);
    PaDeviceIndex index = findDevice(device, direction, why);
    if (index < 0) return nullptr;
    const PaDeviceInfo* info = pa.Pa_GetDeviceInfo(index);
    sound->deviceName = info->name;
    bool play = direction == Direction::play;
    // A mono input records its one channel only.
    if (!play) channels = std::max(1, std::min(channels, info->maxInputChannels));
    sound->channels = channels;
    PaStreamParameters parameters{};
    parameters.device = index;
    parameters.channelCount = channels;
    // A recording is taken as 16-bit samples, the form of line inputs and of the files
    // --verify reads, so that both give the decoder the same numbers.
    if (!play) bitsPerSample = 16;
    parameters.sampleFormat = bitsPerSample == 8 ? paUInt8 : paInt16;
    parameters.suggestedLatency = play ? info->defaultHighOutputLatency : info->defaultHighInputLatency;
    sound->frameBytes = static_cast<size_t>(channels * bitsPerSample / 8);
    PaError error = quietly([&] {
        return pa.Pa_OpenStream(&sound->stream, play ? nullptr : &parameters, play ? &parameters : nullptr, sampleRate,
                             paFramesPerBufferUnspecified, paClipOff, nullptr, nullptr);
    });
    if (error == paNoError) error = pa.Pa_StartStream(sound->stream);
    if (error != paNoError) {
        why = sound->deviceName + ": " + pa.Pa_GetErrorText(error);
        return nullptr;
    }
    return sound;
}

const std::string& soundDeviceName(const SoundStream& stream) { return stream.deviceName; }

int soundChannels(const SoundStream& stream) { return stream.channels; }

bool playSamples(SoundStream& stream, const uint8_t* bytes, size_t count, std::string& why) {
    PaError error = pa.Pa_WriteStream(stream.stream, bytes, static_cast<unsigned long>(count / stream.frameBytes));
    // A late block is heard late, not lost: the card only ran dry for a moment.
    if (error == paNoError || error == paOutputUnderflowed) return true;
    why = pa.Pa_GetErrorText(error);
    return false;
}

bool drainSound(SoundStreamPointer& stream, std::string& why) {
    PaError error = pa.Pa_StopStream(stream->stream);
    if (error != paNoError) why = pa.Pa_GetErrorText(error);
    stream.reset();
    return error == paNoError;
}

bool recordSamples(SoundStream& stream, float* frames, size_t count, std::string& why) {
    size_t samples = count * stream.frameBytes / 2;
    stream.recorded.resize(samples);
    PaError error = pa.Pa_ReadStream(stream.stream, stream.recorded.data(), static_cast<unsigned long>(count));
    // An overflow lost samples the program was too slow to take; the decoder sees a gap.
    if (error != paNoError && error != paInputOverflowed) {
        why = pa.Pa_GetErrorText(error);
        return false;
    }
    for (size_t i = 0; i < samples; ++i) frames[i] = static_cast<float>(stream.recorded[i]) / 32768;
    return true;
}

#else

struct SoundStream {
    std::string deviceName;
    int channels = 1;
};

namespace {
constexpr const char* notBuilt = "this romsong was built without PortAudio, so it has no sound card";
}

bool soundCardBuilt() { return false; }

std::vector<SoundDevice> soundDevices(std::string& why) {
    why = notBuilt;
    return {};
}

void SoundStreamEnd::operator()(SoundStream* stream) const { delete stream; }

SoundStreamPointer openSoundStream(Direction, const std::string&, int32_t, int, int, std::string& why) {
    why = notBuilt;
    return nullptr;
}

const std::string& soundDeviceName(const SoundStream& stream) { return stream.deviceName; }

int soundChannels(const SoundStream& stream) { return stream.channels; }

bool playSamples(SoundStream&, const uint8_t*, size_t, std::string& why) {
    why = notBuilt;
    return false;
}

bool drainSound(SoundStreamPointer& stream, std::string&) {
    stream.reset();
    return true;
}

bool recordSamples(SoundStream&, float*, size_t, std::string& why) {
    why = notBuilt;
    return false;
}

#endif
