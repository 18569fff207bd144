/*
 * Turns values of a run into console text. The functions that return a string only build it, while
 * the print and draw functions send theirs out through say() or drawLiveLine(). No function here
 * looks at the detail level, so the caller decides which lines appear. The meter relies on the
 * cursor resting on its "[" between calls.
 */
#include "run/consoleLines.h"

#include "console/console.h"
#include "image/schemeTable.h"
#include "signal/codedFile.h"
#include "stream/streamFormat.h"

void printSummary(const Options& options, const Waveforms& waves, Codec codec, size_t files) {
    say("Converting %zu file%s for use with the %s:\n", files, files >= 2 ? "s" : "",
        options.cartType == 's' ? "Supercharger" : "Cuttle Cart");
    // Two calls make up one line, the newline coming with the second. The rate is cut to whole
    // kilohertz, so 44100 shows as 44.
    say("  Using %dkhz %s format", options.outputRate / 1000, codec == Codec::wav ? ".wav" : codecName(codec));
    say(" with a %0.2f second header tone\n", static_cast<double>(options.headerSecs));
    say("  (zero bit/one bit) lengths = (%d/%d)\n", waves.zeroBit.length, waves.oneBit.length);
}

void printDiagnostics(const ImageInfo& info) {
    std::string_view scheme = schemeNameOf(info.scheme);
    say("  Bankswitch type   = %.*s\n", static_cast<int>(scheme.size()), scheme.data());
    // With a precision of 0, a size of zero prints as five blanks, not "0". There is no newline,
    // as the start address continues the line.
    say("  File size         = %-5.0d", info.size);
    say("  Start address     = $%.2x%.2x\n", info.startAddress >> 8, info.startAddress & 0xFF);
    say("  Multi-Load byte   = $%2.2x    Page count        = $%2.2x\n", info.multiLoad, info.sentPages & 0xFF);
    say("  Control-byte      = $%2.2x    Blank pages       = $%2.2x\n", info.control,
        (info.totalPages - info.sentPages) & 0xFF);
}

void printPageDetail(uint8_t pageAndBank, uint8_t checksum) {
    say(" - bank %2.2d, page %2.2d, page&bank byte %2.2x, checksum %2.2x\n", bankOf(pageAndBank), pageOf(pageAndBank),
        pageAndBank, checksum);
}

// Pages count from 0 here, so the last one fills the meter: page 4 of 9 at width 32 gives 4 * 32 /
// 8 = 16 stars, page 8 gives 32. The backspaces number width + 2 to cover both brackets.
std::string meterText(int page, int pages, int width) {
    // A load of one page has nothing to divide by and shows no progress.
    int filled = pages > 1 ? page * width / (pages - 1) : 0;
    std::string text = "[";
    for (int i = 0; i < width; ++i) text += i < filled ? '*' : '-';
    text += ']';
    text.append(width + 2, '\b');
    return text;
}

void drawMeter(int page, int pages, int width) {
    say("%s", meterText(page, pages, width).c_str());
    // Flushed so that the meter moves on a terminal while the pages are written.
    flushConsole();
}

// Needs the width the meter was drawn with: fewer blanks would leave its tail on the screen.
void clearMeter(int width) {
    say("%*s", width + 2, " ");
    say("%s", std::string(width + 2, '\b').c_str());
}

std::string playLineText(PlayPlace place, double secondsLeft, const std::string& image) {
    // Rounded before it is split into minutes and seconds, so 59.6 shows as 1:00, not 0:60.
    auto seconds = static_cast<long>(secondsLeft + 0.5);
    std::string game = place.games > 1 ? formatted("game %zu of %zu, ", place.game, place.games) : "";
    return game + formatted("load %zu of %zu, page %d of %d, %ld:%02ld left: %s", place.load, place.loads, place.page,
                            place.pages, seconds / 60, seconds % 60, image.c_str());
}

std::string nextGameQuestion(size_t game, size_t games, const std::string& group) {
    return formatted("game %zu of %zu: press Enter to play %s, Ctrl-C to stop", game, games, group.c_str());
}

void drawPlayLine(const std::string& text) {
    if (text.empty()) {
        say("\n");
        flushConsole();
    } else {
        drawLiveLine(text);
    }
}

std::string playTimeText(uint64_t frames, int32_t sampleRate) {
    auto rate = static_cast<uint64_t>(sampleRate);
    // Adding half the rate rounds to the nearest tenth in whole numbers: 2645000 frames at 44100
    // Hz give 600 tenths, shown as 1:00.0. The rate is the divisor and must not be zero.
    uint64_t tenths = (frames * 10 + rate / 2) / rate;
    return formatted("%llu:%02u.%u", static_cast<unsigned long long>(tenths / 600), static_cast<unsigned>(tenths % 600 / 10),
                     static_cast<unsigned>(tenths % 10));
}

void printPlayTime(const std::string& name, uint64_t frames, int32_t sampleRate) {
    say("Play time of %s: %s\n", name.c_str(), playTimeText(frames, sampleRate).c_str());
}

std::string foldersMadeText(const std::vector<std::string>& made) {
    std::string text;
    // Empty text marks the first folder, which opens the bracket; later ones follow a comma.
    for (const std::string& folder : made) text += (text.empty() ? " (made " : ", ") + folder;
    return text.empty() ? "" : text + ")";
}
