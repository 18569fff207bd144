/*
 * Opens libsndfile and fills the pointers of sndfile from it, one for each row of
 * ROMSONG_SNDFILE_CALLS.
 */
#include "sound/soundLibrary.h"

#include "platform/platform.h"

SoundLibrary sndfile;

bool loadSoundLibrary(std::string& why) {
    return loadCallsOnce(sndfile, "the sound file library", [](std::string& failure) {
        void* library = openLibrary(ROMSONG_SNDFILE_LIBRARY, failure);
        bool loaded = library != nullptr;
// After the first call that fails, && skips the rest, so no later one touches `failure`.
#define ROMSONG_SNDFILE_LOAD(name) loaded = loaded && loadCall(library, #name, sndfile.name, failure);
        ROMSONG_SNDFILE_CALLS(ROMSONG_SNDFILE_LOAD)
#undef ROMSONG_SNDFILE_LOAD
        return loaded;
    }, why);
}
