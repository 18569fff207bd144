// The detector a load is read with, as the device reads it, once: chosen by the cycle
// lengths its header tone shows.
#pragma once

#include "cycles/cycleReader.h"

// The narrow band a load is read under through smoothing, and the wider one without it.
constexpr float loadBand = 0.03f;
constexpr float unsmoothedBand = 0.08f;

// The detector for a load whose short cycle is `zero` samples long.
Detector loadDetector(double zero);
