// The search for a header tone: every detector's cycles watched on both edges until one
// alternates short and long as the tone's 0x55 bytes do, which teaches the decision and
// chooses the detector and edge the load is read with. On the way it notes what the
// device could not take, and data that no load holds.
#pragma once

#include <cstddef>
#include <vector>

#include "decode/decoderState.h"

// The search starts again, each detection from its own detector.
void startSearch(AudioDecoder& decoder);
// Takes a cycle of `length` samples ending at `time` on the `rising` edge of the detection
// `found`; a header tone found begins the tone state.
void searchTone(AudioDecoder& decoder, size_t found, bool rising, double time, double length);
// Takes the search block's crossings of the detection `found` alone, as searchTone would in
// time order with the others', until one may do more than change its own edges and the
// run of cycles outside a load: whether it took them all. Most of a search's crossings, in
// noise or between loads, change nothing else.
bool searchAlone(AudioDecoder& decoder, size_t found);
// Takes a cycle of the active detection's bounding edge into the run of cycles that read
// cleanly as bits: a page's worth counts as a stretch of signal that is no load.
void watchOutside(AudioDecoder& decoder, double start, double length);
// Notes what the device cannot take, from the cycle lengths a tone shows; its header tone
// was long enough to show them.
void noteDeviceCannotTake(AudioDecoder& decoder, double zero, double one);
