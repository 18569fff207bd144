#include "signal/soundLibrary.h"

#include "platform/platform.h"

SoundLibrary sndfile;

bool loadSoundLibrary(std::string& why) {
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* library = openLibrary(ROMSONG_SNDFILE_LIBRARY, failure);
        bool loaded = library != nullptr;
#define ROMSONG_SNDFILE_LOAD(name) loaded = loaded && loadCall(library, #name, sndfile.name, failure);
        ROMSONG_SNDFILE_CALLS(ROMSONG_SNDFILE_LOAD)
#undef ROMSONG_SNDFILE_LOAD
        if (!loaded) sndfile = SoundLibrary{};
    }
    if (sndfile.sf_open) return true;
    why = "the sound file library cannot be loaded: " + failure;
    return false;
}
