// The end of a load signal heard live, by --listen and the web page's Listen alike: a load
// has begun, and the input has been quiet since for a few seconds.
#pragma once

#include <cstddef>
#include <cstdint>

// Counts a block of `count` samples whose loudest is `blockPeak` into `quietFrames` (the
// quiet frames in a row) and returns whether the signal has ended: a load has begun
// (`begun`), and the input has stayed below a tenth of the loudest sample heard
// (`loudest`) since, for 3 s. The gap tone between the loads of a group is no pause.
bool signalEnded(uint64_t& quietFrames, bool begun, float blockPeak, float loudest, size_t count, double sampleRate);
