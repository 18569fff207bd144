// What the run tells the user, by detail level:
//   0    nothing but the lines every level prints
//   1    the summary, a status line per group, the progress meter
//   2    the diagnostics block of each image
//   3-9  a detail line per page sent, in place of the meter
// and with --times at every level a play-time line per finished output.
#pragma once

#include <cstdint>
#include <string>

#include "image/imageInfo.h"
#include "options/options.h"
#include "signal/waveforms.h"

// The one place that reads the detail level.
inline bool showsStatus(const Options& options) { return options.detail > 0; }
inline bool showsMeter(const Options& options) { return options.detail == 1 || options.detail == 2; }
inline bool showsDiagnostics(const Options& options) { return options.detail > 1; }
inline bool listsPages(const Options& options) { return options.detail > 2; }

constexpr int meterWidth = 32;

void printSummary(const Options& options, const Waveforms& waves);
void printDiagnostics(const ImageInfo& info);
void printPageDetail(uint8_t pageAndBank, uint8_t checksum);
// The meter after page `page` of a load that sends `pages`: "[", width "*" or "-", "]",
// then backspaces back to the "[".
std::string meterText(int page, int pages, int width);
void drawMeter(int page, int pages, int width);
// Blanks a meter of the given width and leaves the cursor where its "[" stood.
void clearMeter(int width);
// A play time as m:ss.s, rounded to the nearest tenth of a second.
std::string playTimeText(uint64_t frames, int32_t sampleRate);
// The play time line of a finished output of `frames` samples (of each channel).
void printPlayTime(const std::string& name, uint64_t frames, int32_t sampleRate);
