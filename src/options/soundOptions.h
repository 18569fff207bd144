// The long options that reach the sound card: playing the groups in place of writing
// files, listening to a recording as it is made, the device, and the list of devices.
#pragma once

#include "options/options.h"

// Each takes its value as the long-option table hands it over: nullptr when none was given.
void setPlay(const char* value, Options& options);
void setListen(const char* value, Options& options);
void setDevice(const char* value, Options& options);
void setListDevices(const char* value, Options& options);

// Once every option and group is read: --list-devices prints the sound devices and ends
// the run (status 0, or 1 when there are none) and takes no image; each mode refuses the
// options it does not take (playing writes no file, listening converts nothing), and
// listening takes no image.
void settleSoundOptions(const Options& options);
