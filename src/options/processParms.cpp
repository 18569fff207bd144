/*
 * Reads the command line into a Parms record and prints the usage text. processParms resets the
 * record, looks ahead for -o- so that console text can change streams, takes the leading arguments
 * that begin with '-' as options, and queues the rest as load groups. Each option goes first to
 * handleLongOption and, if not taken there, to handleOption, which stores values through the small
 * readers above it. The readers rely on fail not returning: values are used right after a check
 * that calls it.
 */
#include "options/processParms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "image/schemes.h"
#include "queue/queue.h"
#include "run/console.h"

namespace {

constexpr const char* version = "4.0";

// The cast matters: std::isspace is undefined for a negative char, which a byte above 127 can be.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool allBlank(const char* text) {
    return std::all_of(text, text + std::strlen(text), isBlank);
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Above base 16, so any other character, the terminating NUL included, ends the digit loop.
    return 99;
}

// An integer read by the formatted-input rules: white space skipped, then within `width`
// characters an optional sign (when allowed) and the digits of the base. Base 0 reads
// octal after a leading 0 and decimal otherwise. No digit read: no number.
std::optional<long> readInteger(const char* text, size_t width, int base, bool signAllowed) {
    while (isBlank(*text)) ++text;
    // Counts the sign and the digits; the blanks skipped above are free.
    size_t used = 0;
    bool negative = false;
    if (signAllowed && used < width && (*text == '+' || *text == '-')) {
        negative = *text++ == '-';
        ++used;
    }
    // Decided after the sign. The leading 0 stays in the text and counts as a digit, so "0" reads
    // as 0 and "010" as 8.
    if (base == 0) base = *text == '0' ? 8 : 10;
    long value = 0;
    size_t digits = 0;
    for (; used < width && digitValue(*text) < base; ++text, ++used, ++digits) {
        // The cap also fits an int32_t, so a caller can cast the result without losing it.
        value = std::min(value * base + digitValue(*text), 1000000000L);  // far beyond every bound
    }
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
}

constexpr size_t anyWidth = static_cast<size_t>(-1);

std::optional<float> readFloat(const char* text) {
    // strtof leaves end at text when it reads no number. Characters behind the number are ignored:
    // "1.5x" gives 1.5.
    char* end = nullptr;
    float value = std::strtof(text, &end);
    if (end == text) return std::nullopt;
    return value;
}

// -0 and -1: the length of a built bit waveform.
void readBitLength(const char* text, int32_t& length, const char* missing, const char* bad) {
    if (*text == '\0') fail(Stream::out, "%s", missing);
    // Text without a number leaves length as it was; at its initial 0 the range check then refuses
    // it. The argument -040 arrives here as "40" and sets 40.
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
    if (*text == '\0') fail(Stream::out, "%s", missing);
    return readInteger(text, 1, 10, true);
}

// -s: four characters, two hexadecimal pairs.
void readStartAddress(const char* text, Parms& parms) {
    if (std::strlen(text) != 4 || allBlank(text)) fail(Stream::out, "Illegal start address!\n");
    // The first pair needs its own terminated copy because readInteger skips blanks without
    // counting them: from "  12" it would otherwise take the 12 of the second pair as the high
    // byte. With the copy it finds no digit and the address is refused.
    const char high[3] = {text[0], text[1], '\0'};
    auto hi = readInteger(high, 2, 16, false);
    auto lo = readInteger(text + 2, 2, 16, false);
    if (!hi || !lo) fail(Stream::out, "Illegal start address!\n");
    // Two hex digits reach at most 0xFF, so the casts lose nothing: -sF080 gives startHi 0xF0 and
    // startLo 0x80.
    parms.startHi = static_cast<uint8_t>(*hi);
    parms.startLo = static_cast<uint8_t>(*lo);
    parms.startSet = 1;
}

void readVolume(const char* text, Parms& parms) {
    size_t length = std::strlen(text);
    // Base 0 makes a leading 0 octal: "07" gives 7, while "08" stops after the 0 and is refused as
    // 0. "10" is decimal and the largest volume taken.
    auto value = length >= 1 && length <= 2 && !allBlank(text) ? readInteger(text, 2, 0, true) : std::nullopt;
    if (!value || *value < 1 || *value > 10) fail(Stream::out, "Illegal volume value, must be 1-10\n");
    parms.volume = static_cast<int32_t>(*value);
    parms.volumeSet = 1;
}

// -o: from the first character that is not white space up to the next white space.
std::string readFileName(const char* text) {
    while (isBlank(*text)) ++text;
    // "out 1.wav" gives "out"; text of blanks alone gives an empty name, which handleOption
    // refuses.
    const char* end = text;
    while (*end && !isBlank(*end)) ++end;
    return std::string(text, end);
}

// Text behind k, p and r is not read, so -kr sets only the waveform rate and does not turn on raw
// output.
void handleOption(char letter, const char* text, Parms& parms) {
    switch (letter) {
        case '0':
            readBitLength(text, parms.zeroLen, "Zero-bit length must be provided for 0 flag!\n", "Bad zero-bit length!\n");
            break;
        case '1':
            readBitLength(text, parms.oneLen, "One-bit length must be provided for 0 flag!\n", "Bad one-bit length!\n");
            break;
        case 'b':
            setBankSwitchMode(text, parms.bankSwitch);
            break;
        case 'c':
            readHexByte(text, parms.controlByte, "Illegal control byte value!\n");
            say("Control byte set to %.2x\n", static_cast<unsigned>(parms.controlByte));
            break;
        case 'd':
            if (auto digit = readDigit(text, "Illegal detail level!\n")) parms.detail = static_cast<int32_t>(*digit);
            break;
        case 'f':
            // A digit above 4 becomes 4, so -f9 selects speed 4. A sign gives no digit and leaves
            // the speed as it was.
            if (auto digit = readDigit(text, "Illegal .wav speed!\n")) parms.speed = static_cast<int32_t>(std::min(*digit, 4L));
            break;
        case 'h': {
            if (*text == '\0') fail(Stream::out, "Illegal header length!\n");
            if (auto value = readFloat(text)) parms.headerSecs = *value;
            // Written so that a value that is not a number is rejected too.
            if (!(parms.headerSecs > 0 && parms.headerSecs <= 10.0f)) fail(Stream::out, "Bad header length!\n");
            break;
        }
        case 'i': {
            if (*text == '\0') fail(Stream::out, "Illegal clearing tone length!\n");
            if (auto value = readFloat(text)) parms.clearSecs = *value;
            // The single-precision 0.1 lies just above the decimal 0.1, so -i0.1 passes.
            if (!(parms.clearSecs > 0.1 && parms.clearSecs <= 10.0f)) fail(Stream::out, "Bad clearing tone length!\n");
            break;
        }
        case 'k':
            parms.use44k = 0;
            break;
        case 'm':
            readHexByte(text, parms.multiLoadByte, "Illegal multi-byte value!\n");
            parms.multiLoadSet = 1;
            say("Multi-load byte is $%.2x\n", static_cast<unsigned>(parms.multiLoadByte));
            break;
        case 'o':
            parms.outName = readFileName(text);
            if (parms.outName.empty()) fail(Stream::out, "Output filename required for o flag\n");
            if (parms.outName.size() > maxOutName) fail(Stream::out, "Output filename is longer than %zu characters\n", maxOutName);
            // Set anew by each -o, so in "-o- -oa.wav" the second clears it again, in step with
            // lastOutNameIsStdout.
            parms.toStdout = parms.outName == "-";
            break;
        case 'p':
            parms.forceBlank = 1;
            break;
        case 'r':
            parms.rawOutput = 1;
            break;
        case 's':
            readStartAddress(text, parms);
            break;
        case 't':
            if (*text != 's' && *text != 'c') {
                fail(Stream::out, "Type flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n");
            }
            parms.cartType = *text;
            break;
        case 'v':
            readVolume(text, parms);
            break;
        default:
            // A lone '-' prints the text's terminating NUL in place of a letter.
            say("Unknown flag ");
            std::fputc(letter, consoleOut);
            fail(Stream::out, "\n");
    }
}

// Shown for --help; a run without load groups prints printUsage alone.
void printLongOptions() {
    say(" Long options, before the first file:\n"
        "     --help   = Show this text\n"
        "     --version= Show the version\n"
        "     --yes    = Create five or more files without asking\n"
        " Output to a pipe:\n"
        "     -o-      = Write the one load group's file to standard output\n");
}

// A long option, recognised only as a whole argument. Returns false for any other text.
bool handleLongOption(const char* argument, Parms& parms) {
    // The whole argument must match. "--yes=1" does not, so it goes on to handleOption with '-' as
    // its letter and ends there as an unknown flag.
    if (std::strcmp(argument, "--help") == 0) {
        printUsage();
        printLongOptions();
        endProcess(0);
    }
    if (std::strcmp(argument, "--version") == 0) {
        say("romsong %s\n", version);
        endProcess(0);
    }
    if (std::strcmp(argument, "--yes") == 0) {
        parms.assumeYes = true;
        return true;
    }
    return false;
}

// With -o- the data takes standard output, so console text goes to standard error from
// the first message on. The last -o among the options decides.
bool lastOutNameIsStdout(int argc, char** argv) {
    // The walk must cover the same arguments as the option loop in processParms, up to the first
    // without a leading '-', so that both settle on the same last -o.
    bool toStdout = false;
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        if (argv[i][1] == 'o') toStdout = readFileName(argv[i] + 2) == "-";
    }
    return toStdout;
}

}  // namespace

void printUsage() {
    // The text is a format string whose one %s takes the version, so a literal percent sign added
    // to it must be doubled.
    say("\nRomsong %s - August 1, 2001\n"
        " Turns cartridge ROM images into load audio for the Supercharger and the Cuttle Cart\n"
        " Usage: romsong [flags] singleLd.bin [multiLd1[+multiLd2...+multiLdn]] \n"
        " Flags:\n"
        "     -b<MODE> = Set bankswitch mode:\n"
        "                2K,CV,4K,F8SC,F8,FE,3F,E0,FANR,FA,F6SC,F6,E7,E7NR,F4SC,F4,MB\n"
        "     -cxx     = Set control byte (2 digit hex, overrides control byte\n"
        "                determined by -b)\n"
        "     -d#      = Diagnostics detail level (0 - 3)\n"
        "     -f#      = Speed of load (0 - 4, Default=1)\n"
        "     -h#      = Set header tone length in seconds (default = 1.0)\n"
        "     -i#      = Set clearing tone length in seconds (default = 0.1)\n"
        "     -k       = Use 22khz Waveforms (Default = 44khz)\n"
        "     -mxx     = Set multiload byte (2 digit hex)\n"
        "     -o       = Output File (Default = <singleLd.wav> or <multiLd1.wav>)\n"
        "     -p       = Force \"blank pages\" to be transferred\n"
        "     -r       = Create raw data file instead of a .wav file\n"
        "     -sxxxx   = Set start address (4 digit hex)\n"
        "     -t<TYPE> = c for Cuttle Cart (Default)\n"
        "                s for Supercharger\n"
        "     -v#      = Set volume level of .wav file (1-10)\n"
        "     -0#(zero)= Length of zero bit sine wave in bytes (overrides -f)\n"
        "     -1#(one) = Length of one bit sine wave in bytes (overrides -f)\n",
        version);
}

int processParms(int argc, char** argv, Parms& parms) {
    // Drops whatever the caller had set in the record.
    parms = Parms{};
    // Must precede the option loop: an option such as -c already prints a line, which would
    // otherwise land among the data on standard output.
    if (lastOutNameIsStdout(argc, argv)) consoleOut = errorOut;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (handleLongOption(argv[arg], parms)) continue;
        // For a lone '-' the letter is the terminating NUL, and + 2 would point past the string; +
        // 1 gives an empty text instead.
        handleOption(argv[arg][1], argv[arg][1] ? argv[arg] + 2 : argv[arg] + 1, parms);
    }
    for (; arg < argc; ++arg) {
        if (std::strlen(argv[arg]) > maxGroupText) {
            fail(Stream::out, "ERROR: a load group argument is longer than %zu characters\n", maxGroupText);
        }
        // Nothing else here changes groupCount after the reset, so the checks below rest on the
        // count that addq keeps.
        parms.groups = addq(parms.groups, argv[arg], parms.groupCount);
    }
    if (parms.groupCount == 0) {
        printUsage();
        endProcess(0);
    }
    // One name cannot serve several outputs, so the -o name becomes their prefix, empty when no -o
    // was given. Standard output can take only one group, hence the refusal first.
    if (parms.groupCount > 1) {
        if (parms.toStdout) fail(Stream::out, "ERROR: -o- sends one load group to standard output, not %d\n", parms.groupCount);
        parms.outPrefix = parms.outName;
    }
    return 0;
}
