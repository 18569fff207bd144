/*
 * Prints the program's help, usage and version texts and turns their delivery into the exit
 * status. The print functions only write and return, so they can be combined: the full help is the
 * flag list followed by the long options, which in turn embed the text verifyUsage builds. The
 * show functions print and then end the run through endAfterText. A caller that prints by itself,
 * as the option parser does with the usage text when no load group is given, has to call
 * endAfterText afterwards to get the same status.
 */
#include "options/usage.h"

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "options/verifyOptions.h"
#include "platform/platform.h"

// True only when standard output has a descriptor and the console reports its text delivered. The
// descriptor is tested first, since without one there is nowhere for the text to have gone and the
// system's reason can be named.
bool textArrived() {
    if (standardOutputDescriptor() < 0) {
        // The reason is taken from errno before anything else runs, because a later library call
        // may overwrite it.
        sayError("romsong: standard output: %s\n", std::strerror(errno));
        return false;
    }
    return consoleDelivered();
}

// For runs whose whole result is text: printing it is the job, so text that did not get out makes
// the status 1 instead of 0. Call it after the last line is printed, as it does not return and
// output still to come would be lost.
void endAfterText() { endProcess(textArrived() ? 0 : 1); }

// The order matters to the reader: the long-option text opens with rules about the letters, such
// as -f2 for a joined value, and reads on directly under the flag list. It returns to its caller;
// showHelp is the variant that ends the run.
void printHelp() {
    printUsage();
    printLongOptions();
}

void printVersion() { say("romsong %s\n", programVersion); }

void showHelp() {
    printHelp();
    endAfterText();
}

void showVersion() {
    printVersion();
    endAfterText();
}

// One literal, laid out as it appears on screen. Its scheme list follows the scheme table.
void printUsage() {
    // The adjacent literals join into a single format string whose only conversion is the version
    // in the heading, the same programVersion that printVersion shows. A percent sign added to the
    // text has to be written %%, and a new conversion needs its argument after programVersion.
    say("\nRomsong %s - August 1, 2001\n"
        " Turns cartridge ROM images into load audio for the Supercharger and Cuttle Cart\n"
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
        programVersion);
}

// Laid out as it appears on screen; the device letters follow the command's own list.
std::string verifyUsage() {
    // Built from deviceLetters so that the help cannot drift from the letters the command accepts.
    // The separator depends on whether anything has been added yet: letters x and y would give
    // "-x", then "-x, -y", with no comma at either end.
    std::string letters;
    for (char letter : deviceLetters) letters += (letters.empty() ? "-" : ", -") + std::string(1, letter);
    // Returned as a string and not printed, so that a caller can place it inside a longer text, as
    // printLongOptions does. The one conversion, in the last line, takes the joined letters.
    return formatted("usage: romsong --verify [--json] [--strict] [--plot FILE.svg]\n"
                     "                        [--channel left|right|mix] [--image GAME.bin]...\n"
                     "                        [-d#] [device letters] FILE...\n"
                     "       romsong --decode [--keep-failed] [same options] [-oNAME] FILE...\n"
                     "     -d0 the verdict alone, -d1 a line per load (default), -d2 its cycles,\n"
                     "     -d3 a line per page; --image compares each load with what converting the\n"
                     "     image sends, with the device letters given (%s)\n",
                     letters.c_str());
}

void printLongOptions() {
    // The whole text is a format string, so a literal percent sign in it must be doubled. Its
    // single %s stands at the very end and brings in the verify usage under the heading about
    // checking a recording, so text added after it would appear below that block. The verify text
    // is passed as an argument and is not scanned for conversions again; its temporary string
    // lives until say returns, which keeps the c_str() pointer valid.
    say(" Every option goes before the first file, its value joined to the letter (-f2);\n"
        " a value that is not a number is refused, and so is an option after a file.\n"
        " A scheme given with -b stands; a known image's title is still printed.\n"
        " After a refusal a line on standard error beginning \"romsong: \" says what to do.\n"
        " -- ends the options: what follows is an image even if it begins with -; the\n"
        " image - is read from standard input, its output named by -o (-ogame.wav -- -).\n"
        " Long options, before the first file:\n"
        "     --help   = Show this text\n"
        "     --version= Show the version\n"
        "     --yes    = Create five or more files without asking\n"
        "     --keep-going = Go on past a group that fails; sum up at the end\n"
        "     --playlist NAME.m3u = Write a playlist of the files made\n"
        "     --report NAME.json = Write a report of every group and image (- for\n"
        "                standard output)\n"
        "     --chain-test = Write chain.wav (or -oNAME), a short load of every speed:\n"
        "                play it through your player, record it, and --verify of the\n"
        "                recording tells the fastest that loads\n"
        " Output forms, long options too (without them the file is 8-bit mono):\n"
        "     --stereo = Two channels: the signal on the left, silence on the right\n"
        "     --stereo=both     = The signal on both channels\n"
        "     --stereo=opposite = The signal on the left, inverted on the right\n"
        "     --invert = Flip the polarity of every waveform\n"
        "     --rate # = Sample rate 22050, 44100, 48000 or 96000; a bit keeps its time\n"
        "                (-k: the 22050 Hz waveforms drawn at this rate)\n"
        "     --format s16 = 16-bit signed samples (u8 = 8-bit unsigned, the default)\n"
        "     --times  = Print each file's play time when it is finished\n"
        "     -oNAME.flac, .ogg, .mp3 = FLAC, Ogg Vorbis (quality 10) or MP3 (320 kbps)\n"
        "                in place of WAV (not with -r)\n"
        " Output names (the value joined to the letter, as in -ogame.flac):\n"
        "     -oNAME   = With several groups, a prefix of each name (-oout/: out/a.wav)\n"
        "                (a prefix ending in / makes the folders it names)\n"
        "     -o-      = Write the one load group's file to standard output\n"
        " The sound card:\n"
        "     --play   = Play the load groups on it in place of files (Ctrl-C stops); on\n"
        "                a terminal each game after the first waits for Enter, without\n"
        "                one the games follow each other at once\n"
        "     --listen = Record from its input and verify as the signal comes; the\n"
        "                verdict when it ends or on Ctrl-C (-oNAME keeps the recording)\n"
        "     --device NAME = The device of --play and --listen (default: the system's)\n"
        "     --list-devices = List the devices, their channels and the default ones\n"
        " Checking a recording (status 0: it would load, 1: it would not, 2: unreadable):\n"
        "%s",
        verifyUsage().c_str());
}
