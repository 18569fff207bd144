// Takes mains hum out of a recording before its crossings are sought. Hum swings the
// level the crossings are measured from by as much as the signal itself, slowly beside a
// bit cycle: the mid level follows over milliseconds, too slowly for 50 Hz, and crossings
// move with the hum's slope. A recording shows hum by how far the means of short windows
// swing from one window to the next against the signal's own spread; only such a
// recording is high-passed, so that every other one reads sample for sample as before.
#pragma once

#include <cstddef>
#include <vector>

// Watches the windows' means until hum shows, then filters every sample after.
struct HumRemover {
    size_t windowLength = 0;  // samples in a window, a few milliseconds
    // The window being summed.
    size_t inWindow = 0;
    double sum = 0;
    double squares = 0;
    // The span of windows being weighed: the means' steps and the spreads.
    double lastMean = 0;
    bool haveMean = false;
    size_t windows = 0;
    double steps = 0;
    double spreads = 0;
    size_t spansHeard = 0;  // spans of signal weighed in this search, none quiet
    bool on = false;
    // A second-order high-pass, its coefficients and state (direct form I).
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

HumRemover makeHumRemover(double sampleRate);
// Weighs `count` samples for hum, while no hum has shown yet and the search has not heard
// long enough without: true once it has shown.
bool watchForHum(HumRemover& remover, const float* samples, size_t count);
// Weighs the samples of the next search afresh: a watch that gave up on one without hum
// takes up the next, as a recording may begin with a stretch of other sound.
void watchAgain(HumRemover& remover);
// The samples with the hum taken out, in `out`, once hum has shown; until then `samples`.
const float* removeHum(HumRemover& remover, const float* samples, size_t count, std::vector<float>& out);
