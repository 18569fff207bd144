#include "options/letterOptions.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "options/refusalHints.h"
#include "image/schemeTable.h"
#include "options/optionText.h"

namespace {

// What an option's handler gives back: nothing when it took its text, else the message it
// is refused with.
using Refusal = std::optional<std::string>;

// A value that is empty or only white space is missing.
bool missing(const char* text) { return allBlank(text); }

// -0 and -1: the length of a built bit waveform. A text that is no number is refused as a
// length out of range, as the default 0 is.
Refusal readBitLength(const char* text, std::optional<int32_t>& length, const char* missingValue, const char* bad) {
    if (missing(text)) return missingValue;
    std::optional<long> value = readInteger(text, anyWidth, 10, true);
    if (!value || *value < 1 || *value > 80) return bad;
    length = static_cast<int32_t>(*value);
    return std::nullopt;
}

// -c and -m: exactly two characters, read as a hexadecimal byte.
Refusal readHexByte(const char* text, int32_t& field, const char* illegal) {
    if (std::strlen(text) != 2 || allBlank(text)) return illegal;
    std::optional<long> value = readInteger(text, 2, 16, false);
    if (!value) return illegal;
    field = static_cast<int32_t>(*value);
    return std::nullopt;
}

// -d and -f: a single decimal digit; a sign uses up the one character and leaves no number.
Refusal readDigit(const char* text, int32_t& field, long highest, const char* illegal) {
    std::optional<long> digit = readInteger(text, 1, 10, true);
    if (missing(text) || !digit) return illegal;
    field = static_cast<int32_t>(std::min(*digit, highest));
    return std::nullopt;
}

// -h and -i: seconds; the bounds are written so that a value that is not a number fails them.
Refusal readSeconds(const char* text, float& seconds, const char* illegal) {
    std::optional<float> value = readFloat(text);
    if (missing(text) || !value) return illegal;
    seconds = *value;
    return std::nullopt;
}

Refusal setZeroLength(const char* text, Options& options) {
    return readBitLength(text, options.zeroLen, "Zero-bit length must be provided for 0 flag!\n", "Bad zero-bit length!\n");
}

Refusal setOneLength(const char* text, Options& options) {
    return readBitLength(text, options.oneLen, "One-bit length must be provided for 0 flag!\n", "Bad one-bit length!\n");
}

Refusal setScheme(const char* text, Options& options) {
    std::optional<int> scheme = schemeByName(text);
    if (!scheme) return "Illegal bankswitch type!\n";
    options.bankSwitch = scheme;
    return std::nullopt;
}

Refusal setControlByte(const char* text, Options& options) {
    return readHexByte(text, options.controlByte, "Illegal control byte value!\n");
}

std::string toldControlByte(const Options& options) {
    return formatted("Control byte set to %.2x\n", static_cast<unsigned>(options.controlByte));
}

Refusal setDetail(const char* text, Options& options) {
    return readDigit(text, options.detail, 9, "Illegal detail level!\n");
}

// The digits 5 to 9 mean the fastest speed, 4.
Refusal setSpeed(const char* text, Options& options) { return readDigit(text, options.speed, 4, "Illegal .wav speed!\n"); }

Refusal setHeaderSeconds(const char* text, Options& options) {
    if (Refusal refused = readSeconds(text, options.headerSecs, "Illegal header length!\n")) return refused;
    if (!(options.headerSecs > 0 && options.headerSecs <= 10.0f)) return "Bad header length!\n";
    return std::nullopt;
}

Refusal setClearingSeconds(const char* text, Options& options) {
    if (Refusal refused = readSeconds(text, options.clearSecs, "Illegal clearing tone length!\n")) return refused;
    // The single-precision 0.1 lies just above the decimal 0.1, so -i0.1 passes.
    if (!(options.clearSecs > 0.1 && options.clearSecs <= 10.0f)) return "Bad clearing tone length!\n";
    return std::nullopt;
}

Refusal set22k(const char*, Options& options) {
    options.use44k = false;
    return std::nullopt;
}

Refusal setMultiLoadByte(const char* text, Options& options) {
    if (Refusal refused = readHexByte(text, options.multiLoadByte, "Illegal multi-byte value!\n")) return refused;
    options.multiLoadSet = true;
    return std::nullopt;
}

std::string toldMultiLoadByte(const Options& options) {
    return formatted("Multi-load byte is $%.2x\n", static_cast<unsigned>(options.multiLoadByte));
}

Refusal setOutName(const char* text, Options& options) {
    options.outName = readFileName(text);
    if (options.outName.empty()) return "Output filename required for o flag\n";
    if (options.outName.size() > maxOutName) {
        return "Output filename is longer than " + std::to_string(maxOutName) + " characters\n";
    }
    return std::nullopt;
}

Refusal setSendBlankPages(const char*, Options& options) {
    options.sendBlankPages = true;
    return std::nullopt;
}

Refusal setRawOutput(const char*, Options& options) {
    options.rawOutput = true;
    return std::nullopt;
}

// -s: four characters, two hexadecimal pairs.
Refusal setStartAddress(const char* text, Options& options) {
    const char* illegal = "Illegal start address!\n";
    if (std::strlen(text) != 4 || allBlank(text)) return illegal;
    const char high[3] = {text[0], text[1], '\0'};
    auto hi = readInteger(high, 2, 16, false);
    auto lo = readInteger(text + 2, 2, 16, false);
    if (!hi || !lo) return illegal;
    options.startHi = static_cast<uint8_t>(*hi);
    options.startLo = static_cast<uint8_t>(*lo);
    options.startSet = true;
    return std::nullopt;
}

// -t: the first character, no white space skipped.
Refusal setCartType(const char* text, Options& options) {
    if (*text != 's' && *text != 'c') return "Type flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n";
    options.cartType = *text;
    return std::nullopt;
}

// -v: one or two characters, decimal or octal after a leading 0.
Refusal setVolume(const char* text, Options& options) {
    const char* illegal = "Illegal volume value, must be 1-10\n";
    if (std::strlen(text) > 2 || missing(text)) return illegal;
    std::optional<long> value = readInteger(text, 2, 0, true);
    if (!value || *value < 1 || *value > 10) return illegal;
    options.volume = static_cast<int32_t>(*value);
    return std::nullopt;
}

struct LetterOption {
    char letter;
    Refusal (*handle)(const char* text, Options& options);
    const char* form;     // what the value is, for the hint after a refusal ("" never refused)
    const char* example;  // the option written with a value
    // The line the option tells once it has taken its text, or nullptr for none.
    std::string (*told)(const Options& options);
};

constexpr LetterOption letterOptions[] = {
    {'0', setZeroLength, "a number of samples from 1 to 80", "-06", nullptr},
    {'1', setOneLength, "a number of samples from 1 to 80", "-110", nullptr},
    {'b', setScheme, "a scheme name", "-bF8SC", nullptr},
    {'c', setControlByte, "two hex digits", "-cE6", toldControlByte},
    {'d', setDetail, "one digit", "-d2", nullptr},
    {'f', setSpeed, "one digit", "-f2", nullptr},
    {'h', setHeaderSeconds, "seconds above 0 and up to 10", "-h1.5", nullptr},
    {'i', setClearingSeconds, "seconds from 0.1 to 10", "-i0.5", nullptr},
    {'k', set22k, "", "-k", nullptr},
    {'m', setMultiLoadByte, "two hex digits", "-m01", toldMultiLoadByte},
    {'o', setOutName, "a file name", "-otape.wav", nullptr},
    {'p', setSendBlankPages, "", "-p", nullptr},
    {'r', setRawOutput, "", "-r", nullptr},
    {'s', setStartAddress, "four hex digits", "-sF000", nullptr},
    {'t', setCartType, "s (Supercharger) or c (Cuttle Cart)", "-ts", nullptr},
    {'v', setVolume, "a number from 1 to 10", "-v8", nullptr},
};

constexpr const char* helpLists = "; romsong --help lists the options";

const LetterOption* letterOption(char letter) {
    for (const LetterOption& option : letterOptions) {
        if (option.letter == letter) return &option;
    }
    return nullptr;
}

}  // namespace

std::vector<LetterForm> letterOptionForms() {
    std::vector<LetterForm> forms;
    for (const LetterOption& option : letterOptions) forms.push_back({option.letter, option.form});
    return forms;
}

bool isOptionLetter(char letter) { return letter != '\0' && letterOption(letter); }

std::optional<LetterRefusal> takeLetterOption(char letter, const char* text, Options& options) {
    const LetterOption* option = letterOption(letter);
    Refusal refused = option->handle(text, options);
    if (!refused) return std::nullopt;
    return LetterRefusal{*refused, std::string("-") + letter + " takes " + option->form + " joined to the letter, as in " +
                                       option->example + helpLists};
}

std::string letterOptionLine(char letter, const Options& options) {
    const LetterOption* option = letterOption(letter);
    return option->told ? option->told(options) : "";
}

void handleLetterOption(char letter, const char* text, Options& options) {
    if (!isOptionLetter(letter)) {
        // A lone '-' prints the text's terminating NUL in place of a letter.
        std::string hint = letter ? std::string("there is no option -") + letter + helpLists : refusalHints::loneDash;
        failWithHint(hint, Stream::out, "Unknown flag %c\n", letter);
    }
    if (std::optional<LetterRefusal> refused = takeLetterOption(letter, text, options)) {
        failWithHint(refused->hint, Stream::out, "%s", refused->message.c_str());
    }
    say("%s", letterOptionLine(letter, options).c_str());
}
