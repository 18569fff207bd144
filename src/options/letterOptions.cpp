#include "options/letterOptions.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "image/schemeTable.h"
#include "options/optionText.h"

namespace {

// A value that is empty or only white space is missing.
void requireValue(const char* text, const char* missing) {
    if (allBlank(text)) fail(Stream::out, "%s", missing);
}

// -0 and -1: the length of a built bit waveform.
void readBitLength(const char* text, int32_t& length, const char* missing, const char* bad) {
    requireValue(text, missing);
    if (auto value = readInteger(text, anyWidth, 10, true)) length = static_cast<int32_t>(*value);
    if (length < 1 || length > 80) fail(Stream::out, "%s", bad);
}

// -c and -m: exactly two characters, read as a hexadecimal byte.
void readHexByte(const char* text, int32_t& field, const char* illegal) {
    if (std::strlen(text) != 2 || allBlank(text)) fail(Stream::out, "%s", illegal);
    if (auto value = readInteger(text, 2, 16, false)) field = static_cast<int32_t>(*value);
}

// -d and -f: a single decimal digit; a sign uses up the one character.
std::optional<long> readDigit(const char* text, const char* missing) {
    requireValue(text, missing);
    return readInteger(text, 1, 10, true);
}

// -h and -i: seconds; the bounds are written so that a value that is not a number fails them.
void readSeconds(const char* text, float& seconds, const char* missing) {
    requireValue(text, missing);
    if (auto value = readFloat(text)) seconds = *value;
}

void setZeroLength(const char* text, Options& options) {
    readBitLength(text, options.zeroLen, "Zero-bit length must be provided for 0 flag!\n", "Bad zero-bit length!\n");
}

void setOneLength(const char* text, Options& options) {
    readBitLength(text, options.oneLen, "One-bit length must be provided for 0 flag!\n", "Bad one-bit length!\n");
}

void setScheme(const char* text, Options& options) {
    std::optional<int> scheme = schemeByName(text);
    if (!scheme) fail(Stream::out, "Illegal bankswitch type!\n");
    options.bankSwitch = *scheme;
}

void setControlByte(const char* text, Options& options) {
    readHexByte(text, options.controlByte, "Illegal control byte value!\n");
    say("Control byte set to %.2x\n", static_cast<unsigned>(options.controlByte));
}

void setDetail(const char* text, Options& options) {
    if (auto digit = readDigit(text, "Illegal detail level!\n")) options.detail = static_cast<int32_t>(*digit);
}

void setSpeed(const char* text, Options& options) {
    if (auto digit = readDigit(text, "Illegal .wav speed!\n")) options.speed = static_cast<int32_t>(std::min(*digit, 4L));
}

void setHeaderSeconds(const char* text, Options& options) {
    readSeconds(text, options.headerSecs, "Illegal header length!\n");
    if (!(options.headerSecs > 0 && options.headerSecs <= 10.0f)) fail(Stream::out, "Bad header length!\n");
}

void setClearingSeconds(const char* text, Options& options) {
    readSeconds(text, options.clearSecs, "Illegal clearing tone length!\n");
    // The single-precision 0.1 lies just above the decimal 0.1, so -i0.1 passes.
    if (!(options.clearSecs > 0.1 && options.clearSecs <= 10.0f)) fail(Stream::out, "Bad clearing tone length!\n");
}

void set22k(const char*, Options& options) { options.use44k = 0; }

void setMultiLoadByte(const char* text, Options& options) {
    readHexByte(text, options.multiLoadByte, "Illegal multi-byte value!\n");
    options.multiLoadSet = 1;
    say("Multi-load byte is $%.2x\n", static_cast<unsigned>(options.multiLoadByte));
}

void setOutName(const char* text, Options& options) {
    options.outName = readFileName(text);
    if (options.outName.empty()) fail(Stream::out, "Output filename required for o flag\n");
    if (options.outName.size() > maxOutName) fail(Stream::out, "Output filename is longer than %zu characters\n", maxOutName);
}

void setSendBlankPages(const char*, Options& options) { options.sendBlankPages = 1; }

void setRawOutput(const char*, Options& options) { options.rawOutput = 1; }

// -s: four characters, two hexadecimal pairs.
void setStartAddress(const char* text, Options& options) {
    if (std::strlen(text) != 4 || allBlank(text)) fail(Stream::out, "Illegal start address!\n");
    const char high[3] = {text[0], text[1], '\0'};
    auto hi = readInteger(high, 2, 16, false);
    auto lo = readInteger(text + 2, 2, 16, false);
    if (!hi || !lo) fail(Stream::out, "Illegal start address!\n");
    options.startHi = static_cast<uint8_t>(*hi);
    options.startLo = static_cast<uint8_t>(*lo);
    options.startSet = 1;
}

// -t: the first character, no white space skipped.
void setCartType(const char* text, Options& options) {
    if (*text != 's' && *text != 'c') fail(Stream::out, "Type flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n");
    options.cartType = *text;
}

// -v: one or two characters, decimal or octal after a leading 0. A text that holds no
// number keeps what an earlier -v stored; with none stored there is no volume to keep.
void setVolume(const char* text, Options& options) {
    const char* illegal = "Illegal volume value, must be 1-10\n";
    if (std::strlen(text) > 2) fail(Stream::out, "%s", illegal);
    requireValue(text, illegal);
    if (auto value = readInteger(text, 2, 0, true)) {
        options.volume = static_cast<int32_t>(*value);
    } else if (!options.volumeSet) {
        fail(Stream::out, "%s", illegal);
    }
    if (options.volume < 1 || options.volume > 10) fail(Stream::out, "%s", illegal);
    options.volumeSet = 1;
}

struct LetterOption {
    char letter;
    void (*handle)(const char* text, Options& options);
};

constexpr LetterOption letterOptions[] = {
    {'0', setZeroLength},    {'1', setOneLength},       {'b', setScheme},        {'c', setControlByte},
    {'d', setDetail},        {'f', setSpeed},           {'h', setHeaderSeconds}, {'i', setClearingSeconds},
    {'k', set22k},           {'m', setMultiLoadByte},   {'o', setOutName},       {'p', setSendBlankPages},
    {'r', setRawOutput},     {'s', setStartAddress},    {'t', setCartType},      {'v', setVolume},
};

}  // namespace

void handleLetterOption(char letter, const char* text, Options& options) {
    for (const LetterOption& option : letterOptions) {
        if (option.letter == letter) return option.handle(text, options);
    }
    // A lone '-' prints the text's terminating NUL in place of a letter.
    fail(Stream::out, "Unknown flag %c\n", letter);
}
