// libsndfile, which writes FLAC, Ogg and MP3 and reads recordings, loaded when a run first
// needs it: a conversion to WAV, the most common run, does not pay the loader for it nor
// for the codecs it brings. Only this file and its users include the library's header.
#pragma once

#include <sndfile.h>

#include <string>

// The calls the program makes, one row each.
#define ROMSONG_SNDFILE_CALLS(call)                                                                       \
    call(sf_open) call(sf_open_virtual) call(sf_close) call(sf_command) call(sf_strerror)                 \
        call(sf_error_number) call(sf_read_raw) call(sf_readf_float) call(sf_write_short) call(sf_write_float)

struct SoundLibrary {
#define ROMSONG_SNDFILE_POINTER(name) decltype(&::name) name = nullptr;
    ROMSONG_SNDFILE_CALLS(ROMSONG_SNDFILE_POINTER)
#undef ROMSONG_SNDFILE_POINTER
};

// Loads the library on the first call; false, with the reason in `why`, when it cannot be.
bool loadSoundLibrary(std::string& why);
// Its calls, once loadSoundLibrary has returned true.
extern SoundLibrary sndfile;
