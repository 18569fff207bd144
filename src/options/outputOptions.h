// The long options that choose the form of the audio: channels, polarity, sample rate,
// sample format, and the play-time report.
#pragma once

#include "options/options.h"

// Each takes its value as the long-option table hands it over: nullptr when none was given.
void setStereo(const char* value, Options& options);
void setInvert(const char* value, Options& options);
void setRate(const char* value, Options& options);
void setFormat(const char* value, Options& options);
void setTimes(const char* value, Options& options);

// Once every option is read: --rate 22050 selects the 22050 Hz waveforms as -k does, an
// output rate not given is the waveforms' own, and raw output, which is the stream's
// bytes and no audio, refuses every option that would change it.
void settleOutputOptions(Options& options);
