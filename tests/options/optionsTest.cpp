// The command line: what each option stores, every rejection with its message and status,
// and the usage text.
#include "testSupport.h"

#include <functional>

#include "console/console.h"
#include "image/schemeTable.h"
#include "options/parseOptions.h"

namespace {

// Stored values are checked in process: parse() calls parseOptions and a predicate looks at the
// Options returned. Messages, exit statuses and files are checked by running the program in a
// scratch directory and comparing what it printed and left there. Most cases are rows of
// parameterised tables, with the rejected command lines read from a transcript file. The usage
// text comes from a source file and is also held against the scheme table.
Options parse(std::vector<std::string> args) {
    // The program name goes in before the pointers are taken: an insertion afterwards could move
    // the strings and leave argv dangling.
    args.insert(args.begin(), "romsong");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    std::FILE* quiet = std::tmpfile();
    setConsoleStreams(quiet, stderr);  // the confirmation lines of -c and -m
    Options options = parseOptions(static_cast<int>(argv.size()), argv.data());
    // The console goes back to stdout before the temporary file is closed, so it is not left
    // holding a closed stream.
    setConsoleStreams(stdout, stderr);
    std::fclose(quiet);
    return options;
}

// A predicate in place of an expected value lets one row check several fields at once; what names
// the row in the test output, since a function cannot be printed usefully.
struct Accepted {
    std::vector<std::string> args;
    std::function<bool(const Options&)> holds;
    const char* what;
};

void PrintTo(const Accepted& c, std::ostream* out) { *out << c.what; }

class Accepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(Accepts, StoresTheValue) {
    std::vector<std::string> args = GetParam().args;
    // Options alone end in the usage text, so each row needs a load group behind its options.
    args.push_back("game.bin");
    EXPECT_TRUE(GetParam().holds(parse(args))) << GetParam().what;
}

// Two ways of reading show in the rows: -d and -f take one digit, so -d12 gives 1 and -f25 gives
// 2, while -h, -i and -v read a number and stop at what cannot continue it, so -h2s gives 2.0.
// use44k and outputRate are separate: -k --rate=48000 keeps use44k false and changes only the
// output rate, whereas --rate=22050 followed by --rate 96000 ends with use44k true.
INSTANTIATE_TEST_SUITE_P(Options, Accepts, ::testing::Values(
    Accepted{{}, [](const Options& p) { return p.detail == 1 && p.speed == 1 && p.use44k && p.cartType == 'c' &&
                                             !p.bankSwitch && p.headerSecs == 1.0f && p.controlByte == 0 &&
                                             p.outName.empty() && p.outPrefix.empty() && p.groups.size() == 1; },
             "defaults"},
    Accepted{{"-d12"}, [](const Options& p) { return p.detail == 1; }, "-d12 reads one digit"},
    Accepted{{"-d7"}, [](const Options& p) { return p.detail == 7; }, "-d7"},
    Accepted{{"-d 5"}, [](const Options& p) { return p.detail == 5; }, "white space before the digit"},
    Accepted{{"-f9"}, [](const Options& p) { return p.speed == 4; }, "-f9 stores 4"},
    Accepted{{"-f0"}, [](const Options& p) { return p.speed == 0; }, "-f0"},
    Accepted{{"-f25"}, [](const Options& p) { return p.speed == 2; }, "-f25 reads one digit"},
    Accepted{{"-h10"}, [](const Options& p) { return p.headerSecs == 10.0f; }, "-h10"},
    Accepted{{"-h1.5"}, [](const Options& p) { return p.headerSecs == 1.5f; }, "-h1.5"},
    Accepted{{"-h2s"}, [](const Options& p) { return p.headerSecs == 2.0f; }, "-h2s reads the number"},
    Accepted{{"-i0.5s"}, [](const Options& p) { return p.clearSecs == 0.5f; }, "-i0.5s reads the number"},
    Accepted{{"-i0.1"}, [](const Options& p) { return p.clearSecs == 0.1f; }, "-i0.1"},
    Accepted{{"-i10"}, [](const Options& p) { return p.clearSecs == 10.0f; }, "-i10"},
    Accepted{{"-080"}, [](const Options& p) { return p.zeroLen == 80; }, "-080"},
    Accepted{{"-1+7"}, [](const Options& p) { return p.oneLen == 7; }, "-1+7"},
    Accepted{{"-c1F"}, [](const Options& p) { return p.controlByte == 0x1F; }, "-c1F"},
    Accepted{{"-c1z"}, [](const Options& p) { return p.controlByte == 0x01; }, "-c1z reads the one digit"},
    Accepted{{"-m0A"}, [](const Options& p) { return p.multiLoadByte == 0x0A && p.multiLoadSet; }, "-m0A"},
    Accepted{{"-m00"}, [](const Options& p) { return p.multiLoadByte == 0 && p.multiLoadSet; }, "-m00 counts as given"},
    Accepted{{"-sF000"}, [](const Options& p) { return p.startHi == 0xF0 && p.startLo == 0x00 && p.startSet; }, "-sF000"},
    Accepted{{"-ts"}, [](const Options& p) { return p.cartType == 's'; }, "-ts"},
    Accepted{{"-tsc"}, [](const Options& p) { return p.cartType == 's'; }, "-tsc takes the first character"},
    Accepted{{"-v1"}, [](const Options& p) { return p.volume == 1; }, "-v1"},
    Accepted{{"-v10"}, [](const Options& p) { return p.volume == 10; }, "-v10"},
    Accepted{{"-v07"}, [](const Options& p) { return p.volume == 7; }, "-v07 is octal"},
    Accepted{{"-v+5"}, [](const Options& p) { return p.volume == 5; }, "-v+5"},
    Accepted{{"-v7x"}, [](const Options& p) { return p.volume == 7; }, "-v7x reads the number"},
    Accepted{{"-bf8sc"}, [](const Options& p) { return p.bankSwitch == 3; }, "-bf8sc"},
    Accepted{{"-bF8", "-bMB"}, [](const Options& p) { return p.bankSwitch == 16; }, "a later -b replaces"},
    Accepted{{"-oout.wav"}, [](const Options& p) { return p.outName == "out.wav" && p.outPrefix.empty(); }, "-oout.wav"},
    Accepted{{"-k", "-p", "-r"}, [](const Options& p) { return !p.use44k && p.sendBlankPages && p.rawOutput; }, "flags"},
    Accepted{{}, [](const Options& p) { return p.outputRate == 44100 && p.stereo == Stereo::off && !p.invert &&
                                             p.sampleBits == 8 && !p.showTimes; },
             "output form defaults"},
    Accepted{{"-k"}, [](const Options& p) { return p.outputRate == 22050; }, "-k sets the output rate"},
    Accepted{{"--rate", "22050"}, [](const Options& p) { return !p.use44k && p.outputRate == 22050; }, "--rate 22050 is -k"},
    Accepted{{"-k", "--rate=48000"}, [](const Options& p) { return !p.use44k && p.outputRate == 48000; }, "-k --rate=48000"},
    Accepted{{"--rate=22050", "--rate", "96000"}, [](const Options& p) { return p.use44k && p.outputRate == 96000; },
             "a later --rate replaces"},
    Accepted{{"--stereo"}, [](const Options& p) { return p.stereo == Stereo::silent; }, "--stereo"},
    Accepted{{"--stereo=opposite", "--stereo=both"}, [](const Options& p) { return p.stereo == Stereo::both; }, "--stereo=both"},
    Accepted{{"--format", "s16", "--invert", "--times"},
             [](const Options& p) { return p.sampleBits == 16 && p.invert && p.showTimes; }, "--format s16 --invert --times"},
    Accepted{{"-r", "--rate", "44100", "--format=u8"}, [](const Options& p) { return p.rawOutput && p.outputRate == 44100; },
             "-r takes the forms that change nothing"}));

TEST(Options, GroupsFollowTheFirstNonOption) {
    Options options = parse({"-oX", "game.bin", "-q", "game.bin"});
    // game.bin is given twice but queued once; with -q that still makes two groups, so X is kept
    // as a prefix.
    EXPECT_EQ(options.groups, (std::vector<std::string>{"game.bin", "-q"})) << "-q is no option: a group";
    EXPECT_EQ(options.outPrefix, "X");
    options = parse({"-oX", "a.bin", "a.bin"});
    // The repeated text leaves a single group, which is what decides how -o is used, not the
    // number of arguments.
    EXPECT_EQ(options.groups.size(), 1u);
    EXPECT_EQ(options.outPrefix, "") << "one group uses -o as its name";
}

// An option after the first image ends the run before any group is converted; a text that
// only looks like one (no option's letter, an existing file, a path) is a group.
struct LateArgument {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::vector<std::string> written;  // the files made or changed
    std::string err;  // the way out, on standard error
};

void PrintTo(const LateArgument& c, std::ostream* out) {
    for (const std::string& arg : c.args) *out << arg << " ";
}

class LateOptions : public ScratchTest, public ::testing::WithParamInterface<LateArgument> {};

TEST_P(LateOptions, EndTheRunBeforeAnythingIsWritten) {
    Bytes image = startingImage(4096, 7);
    writeFile("game.bin", image);
    // These two bytes are a marker: if they are still there afterwards, the existing output was
    // not touched.
    writeFile("game.wav", hexBytes("AA BB"));
    // The name is also a valid option, so this file is what turns a late -f4 into an image.
    writeFile("-f4", image);
    // -d0 has to stand in front, because the rows begin with an image and an option after it would
    // itself be refused.
    std::vector<std::string> args = {"-d0"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    RunResult result = run(args);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, GetParam().err);
    std::map<std::string, Bytes> found = files();
    // Indexing the map adds an empty entry for a missing file, so a deleted image fails the
    // comparison here.
    EXPECT_EQ(found["game.bin"], image);
    EXPECT_EQ(found["-f4"], image);
    std::vector<std::string> written;
    for (const auto& [name, bytes] : found) {
        // game.wav counts as old only with its marker bytes, so a conversion that replaces it is
        // listed as written.
        bool old = name == "game.bin" || name == "-f4" || (name == "game.wav" && bytes == hexBytes("AA BB"));
        if (!old) written.push_back(name);
    }
    // The map yields names in sorted order, so a row must list its files that way too: -f4.wav
    // before game.wav.
    EXPECT_EQ(written, GetParam().written);
}

const std::string late = " comes after the first image: options go before the images; nothing written\n";

// Gives the hint for the option exactly as typed, value included: moveIt("-k") suggests romsong -k
// game.bin, and ./-k for an image of that name.
std::string moveIt(const std::string& option) {
    return "romsong: write " + option + " before the first image, as in romsong " + option +
           " game.bin; an image of that name is ./" + option + "\n";
}

// other.bin does not exist, yet its row expects the complaint about -o: late options are looked
// for before any image is opened. The -q row shows the opposite order for a group that cannot be
// opened, since game.wav is already written when the run fails with status 1.
INSTANTIATE_TEST_SUITE_P(Options, LateOptions, ::testing::Values(
    LateArgument{{"game.bin", "-f2"}, 1, "ERROR: option -f2" + late, {}, moveIt("-f2")},
    LateArgument{{"game.bin", "-k"}, 1, "ERROR: option -k" + late, {}, moveIt("-k")},
    LateArgument{{"game.bin", "other.bin", "-o"}, 1, "ERROR: option -o" + late, {}, moveIt("-o")},
    LateArgument{{"game.bin", "--stereo=both"}, 1, "ERROR: option --stereo=both" + late, {}, moveIt("--stereo=both")},
    LateArgument{{"game.bin", "--help"}, 1, "ERROR: option --help" + late, {}, moveIt("--help")},
    LateArgument{{"game.bin", "--"}, 1, "ERROR: option --" + late, {}, moveIt("--")},
    LateArgument{{"game.bin", "-f4"}, 0, "Fname: game Ext: \nFname: -f4 Ext: \n", {"-f4.wav", "game.wav"}, ""},
    LateArgument{{"game.bin", "./-f4"}, 0, "Fname: game Ext: \nFname: ./-f4 Ext: \n", {"-f4.wav", "game.wav"}, ""},
    LateArgument{{"game.bin", "-q"}, 1, "Fname: game Ext: \nERROR: unable to open .bin file -q\n", {"game.wav"},
                 "romsong: -q: No such file or directory\n"}));

class Rejects : public ScratchTest, public ::testing::WithParamInterface<Transcript> {};

TEST_P(Rejects, WithItsMessageAndStatusOne) {
    // game.bin is named but never made, so an option that slipped through would show up as a
    // different message, and the directory must be empty at the end.
    RunResult result = runWords(GetParam().words + " game.bin");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, GetParam().expected);
    EXPECT_EQ(result.err, GetParam().expectedErr);
    EXPECT_EQ(files(), (std::map<std::string, Bytes>{})) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Options, Rejects, ::testing::ValuesIn(readTranscripts("options/rejected.txt")));

// A text of white space alone is a missing value, whatever the white space is.
struct MissingValue {
    char letter;
    std::string message;
};

void PrintTo(const MissingValue& c, std::ostream* out) { *out << "-" << c.letter; }

class WhiteSpace : public ScratchTest, public ::testing::WithParamInterface<MissingValue> {};

TEST_P(WhiteSpace, IsAMissingValue) {
    for (const char* blank : {" ", "\t", "\n"}) {
        // The blank is joined to the letter in one argument, as in "-d ". White space in front of
        // a value is accepted, so "-d 5" gives 5; only a text with nothing behind the blank is
        // refused.
        RunResult result = run({std::string("-") + GetParam().letter + blank, "game.bin"});
        // The character code is printed because the blank itself would be invisible: 32, 9 or 10.
        EXPECT_EQ(result.status, 1) << int(blank[0]);
        EXPECT_EQ(result.out, GetParam().message) << int(blank[0]);
    }
}

// Each row gives the whole output, so nothing else may be printed before or after the message. The
// flags -k, -p and -r have no row, as they take no value.
INSTANTIATE_TEST_SUITE_P(Options, WhiteSpace, ::testing::Values(
    MissingValue{'0', "Zero-bit length must be provided for 0 flag!\n"},
    MissingValue{'1', "One-bit length must be provided for 0 flag!\n"},
    MissingValue{'b', "Illegal bankswitch type!\n"},
    MissingValue{'c', "Illegal control byte value!\n"},
    MissingValue{'d', "Illegal detail level!\n"},
    MissingValue{'f', "Illegal .wav speed!\n"},
    MissingValue{'h', "Illegal header length!\n"},
    MissingValue{'i', "Illegal clearing tone length!\n"},
    MissingValue{'m', "Illegal multi-byte value!\n"},
    MissingValue{'o', "Output filename required for o flag\n"},
    MissingValue{'s', "Illegal start address!\n"},
    MissingValue{'t', "Type flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n"},
    MissingValue{'v', "Illegal volume value, must be 1-10\n"}));

TEST_F(ScratchTest, LoneDashPrintsTheNulInPlaceOfALetter) {
    RunResult result = run({"-", "game.bin"});
    EXPECT_EQ(result.status, 1);
    // The length must be given, because a string built from the literal alone would stop at the
    // NUL: 13 characters of text, the NUL and the newline make 15.
    EXPECT_EQ(result.out, std::string("Unknown flag \0\n", 15));
}

class Usage : public ScratchTest {};

const std::string usageText = sourceFile("options/usage.txt");

TEST_F(Usage, PrintedWithoutALoadGroup) {
    // The first element spells out its type so that the braced lists after it can be converted to
    // the same one.
    for (const auto& args : {std::vector<std::string>{}, {"-k"}, {"-d0", "-p"}}) {
        RunResult result = run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, usageText);
    }
    RunResult result = run({"-c1f"});
    EXPECT_EQ(result.status, 0);
    // The confirmation is printed while the options are read, so it comes before the usage text
    // even though nothing is converted.
    EXPECT_EQ(result.out, "Control byte set to 1f\n" + usageText);
    result = run({"-m0A", "-c1z"});
    // Confirmations follow the order of the arguments, and the value is padded to two digits: -c1z
    // reads as 1 and prints 01.
    EXPECT_EQ(result.out, "Multi-load byte is $0a\nControl byte set to 01\n" + usageText);
}

TEST(UsageText, SchemeListFollowsTheSchemeTable) {
    std::string names;
    // The comma goes in front of every name but the first, so the list has none at either end.
    for (const Scheme& scheme : schemeTable) names += (names.empty() ? "" : ",") + std::string(scheme.name);
    // The indent and the newline pin the list to a whole line: a scheme missing from the usage
    // text, an extra one at either end or a different order all fail.
    EXPECT_NE(usageText.find("                " + names + "\n"), std::string::npos) << names;
}

}  // namespace
