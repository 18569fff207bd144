// The verifier's front door: what a file is (a sound file, the program's raw stream, a
// cartridge image, something else) and reading it once, its loads handed on as they end.
#pragma once

#include <string>

#include "decode/recordingDecoder.h"

// Reads the recording `name` into `report` (loads to the sink as they end; without one,
// into the report). When it cannot be read, report.error holds the line that says why:
// "cannot read a.wav: No such file or directory", or what the file is and what to do.
void readRecording(const std::string& name, DecodeConfig config, RecordingReport& report, const LoadSink& sink = {});
