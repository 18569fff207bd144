// What the run tells the user, by detail level:
//   0    nothing but the lines every level prints
//   1    the summary, a status line per group, the progress meter (while playing, a
//        line that shows the load, the page and the time left)
//   2    the diagnostics block of each image
//   3-9  a detail line per page sent, in place of the meter
// and with --times at every level a play-time line per finished output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/imageInfo.h"
#include "options/options.h"
#include "signal/codedFile.h"
#include "signal/waveforms.h"

// The one place that reads the detail level.
inline bool showsStatus(const Options& options) { return options.detail > 0; }
inline bool showsMeter(const Options& options) { return !options.play && (options.detail == 1 || options.detail == 2); }
inline bool showsPlayLine(const Options& options) { return options.play && options.detail > 0; }
inline bool showsDiagnostics(const Options& options) { return options.detail > 1; }
inline bool listsPages(const Options& options) { return options.detail > 2; }

constexpr int meterWidth = 32;

// The summary lines before the first group: `files`, the groups planned, one file each;
// they name the form the run writes (".wav", "FLAC", "Ogg Vorbis", "MP3").
void printSummary(const Options& options, const Waveforms& waves, Codec codec, size_t files);
void printDiagnostics(const ImageInfo& info);
void printPageDetail(uint8_t pageAndBank, uint8_t checksum);
// The meter after page `page` of a load that sends `pages`: "[", width "*" or "-", "]",
// then backspaces back to the "[".
std::string meterText(int page, int pages, int width);
void drawMeter(int page, int pages, int width);
// Blanks a meter of the given width and leaves the cursor where its "[" stood.
void clearMeter(int width);
// What follows the output's name in the status line when folders were made for it:
// " (made out/, out/sub/)"; nothing when none was.
std::string foldersMadeText(const std::vector<std::string>& made);
// Where in the run a line of --play stands: the group, the image and the page, each from 1.
struct PlayPlace {
    size_t game, games;
    size_t load, loads;
    int page, pages;
};
// "game 2 of 3, load 1 of 2, page 5 of 16, 0:07 left: game.bin", what is being heard while
// a group plays; a run of one group has no game count.
std::string playLineText(PlayPlace place, double secondsLeft, const std::string& image);
// What --play asks on a terminal before each group after the first, so that the console
// has taken the last game before the next is played into it.
std::string nextGameQuestion(size_t game, size_t games, const std::string& group);
// Draws it over the line before; ends the line when `text` is empty.
void drawPlayLine(const std::string& text);
// A play time as m:ss.s, rounded to the nearest tenth of a second.
std::string playTimeText(uint64_t frames, int32_t sampleRate);
// The play time line of a finished output of `frames` samples (of each channel).
void printPlayTime(const std::string& name, uint64_t frames, int32_t sampleRate);
