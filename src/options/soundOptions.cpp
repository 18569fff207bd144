/*
 * Records the sound-card options as they are read and judges them together once the whole command
 * line is known. The setters only fill fields, except that an empty device name is refused at
 * once, so --play and --listen may come in either order before settleSoundOptions rejects the
 * pair. Listing the devices ends the run from within that check; otherwise control goes back to
 * the parser when nothing conflicts.
 */
#include "options/soundOptions.h"

#include "console/console.h"
#include "options/modeOptions.h"
#include "options/refusalHints.h"
#include "options/usage.h"
#include "sound/soundCard.h"

void setPlay(const char*, Options& options) { options.play = true; }

void setListen(const char*, Options& options) { options.listen = true; }

void setDevice(const char* value, Options& options) {
    if (!*value) fail(Stream::out, "ERROR: --device needs a value\n");
    options.device = value;
}

void setListDevices(const char*, Options& options) { options.listDevices = true; }

namespace {

// "hw0: 2 output channels, 2 input channels, the default output": what each number is.
[[noreturn]] void listDevices(const Options& options) {
    if (!options.groups.empty()) {
        failWithHint(refusalHints::listDevicesAlone, Stream::out,
                     "ERROR: --list-devices lists the sound card's devices and takes no image, not %s\n",
                     options.groups.front().c_str());
    }
    std::string why;
    std::vector<SoundDevice> devices = soundDevices(why);
    if (devices.empty()) fail(Stream::out, "ERROR: %s\n", why.c_str());
    // Only a count of 1 drops the s: 0 gives "0 input channels".
    auto count = [](int channels, const char* kind) {
        return formatted("%d %s channel%s", channels, kind, channels == 1 ? "" : "s");
    };
    for (const SoundDevice& device : devices) {
        say("%s: %s, %s%s%s\n", device.name.c_str(), count(device.outputChannels, "output").c_str(),
            count(device.inputChannels, "input").c_str(), device.defaultOutput ? ", the default output" : "",
            device.defaultInput ? ", the default input" : "");
    }
    endAfterText();
}

}  // namespace

void settleSoundOptions(const Options& options) {
    // Listing comes first, so --list-devices with --device NAME still lists and is not refused for
    // want of --play.
    if (options.listDevices) listDevices(options);
    // Must precede the mode check, which picks playing when both flags are set and would refuse
    // --listen as foreign to it.
    if (options.play && options.listen) fail(Stream::out, "ERROR: --play and --listen go one at a time\n");
    // Stays ahead of the early return because converting and the chain test refuse options too,
    // such as a --device without --play or --listen.
    refuseOptionsTheModeDoesNotTake(options);
    if (!options.play && !options.listen) return;
    if (options.listen && !options.groups.empty()) {
        fail(Stream::out, "ERROR: --listen records from the sound card and takes no image, not %s\n",
             options.groups.front().c_str());
    }
    if (!soundCardBuilt()) {
        fail(Stream::out, "ERROR: --%s needs the sound card, which this romsong was built without (PortAudio)\n",
             options.play ? "play" : "listen");
    }
}
