// The command line: what each option stores, every rejection with its message and status,
// the usage text, and the queue of load groups.
#include "testSupport.h"

#include <functional>

#include "options/processParms.h"
#include "queue/queue.h"
#include "run/console.h"

namespace {

// Runs processParms on an argument vector built from args, with the program name in slot 0. The
// returned Parms carries a pointer to the list of groups, and the caller has to release that list
// with clearq.
Parms parse(std::vector<std::string> args) {
    args.insert(args.begin(), "romsong");
    std::vector<char*> argv;
    // Taken after the insert, since that moves the strings. The pointers stay good as long as args
    // is neither resized nor reassigned.
    for (std::string& arg : args) argv.push_back(arg.data());
    Parms parms;
    std::FILE* quiet = std::tmpfile();
    // consoleOut is shared by the whole program, so it is set back to stdout before the temporary
    // file is closed; otherwise the next message would go to a closed stream.
    consoleOut = quiet;  // the confirmation lines of -c and -m
    processParms(static_cast<int>(argv.size()), argv.data(), parms);
    consoleOut = stdout;
    std::fclose(quiet);
    return parms;
}

struct Accepted {
    std::vector<std::string> args;
    // Gets the whole Parms, so that one case can check several fields, such as a value together
    // with its "given" flag.
    std::function<bool(const Parms&)> holds;
    const char* what;
};

// Lets GoogleTest show the description when it prints a parameter, found through the type's
// namespace.
void PrintTo(const Accepted& c, std::ostream* out) { *out << c.what; }

class Accepts : public ::testing::TestWithParam<Accepted> {};

// The list of groups is released after the check, because the predicate may still read fields that
// belong to the parse.
TEST_P(Accepts, StoresTheValue) {
    std::vector<std::string> args = GetParam().args;
    args.push_back("game.bin");
    Parms parms = parse(args);
    EXPECT_TRUE(GetParam().holds(parms)) << GetParam().what;
    clearq(parms.groups);
}

// Cases with two options show what an unreadable value does: after -d0, -dx must leave 0, whereas
// a reset to the default would give 1. In -d-1 the sign takes the one character that is read, so
// no digit remains. Bankswitch numbers are positions in the usage list counted from 0, F8SC being
// 3 and MB 16, with -1 for none given. -m00 needs multiLoadSet, since the byte 0 alone could not
// be told from no option.
INSTANTIATE_TEST_SUITE_P(Options, Accepts, ::testing::Values(
    Accepted{{}, [](const Parms& p) { return p.detail == 1 && p.speed == 1 && p.use44k == 1 && p.cartType == 'c' &&
                                             p.bankSwitch == -1 && p.headerSecs == 1.0f && p.controlByte == 0 &&
                                             p.outName.empty() && p.outPrefix.empty() && p.groupCount == 1; },
             "defaults"},
    Accepted{{"-d12"}, [](const Parms& p) { return p.detail == 1; }, "-d12 reads one digit"},
    Accepted{{"-d7"}, [](const Parms& p) { return p.detail == 7; }, "-d7"},
    Accepted{{"-d0", "-dx"}, [](const Parms& p) { return p.detail == 0; }, "-dx leaves the field"},
    Accepted{{"-d0", "-d-1"}, [](const Parms& p) { return p.detail == 0; }, "a sign uses up the digit"},
    Accepted{{"-f9"}, [](const Parms& p) { return p.speed == 4; }, "-f9 stores 4"},
    Accepted{{"-f0"}, [](const Parms& p) { return p.speed == 0; }, "-f0"},
    Accepted{{"-h10"}, [](const Parms& p) { return p.headerSecs == 10.0f; }, "-h10"},
    Accepted{{"-hx"}, [](const Parms& p) { return p.headerSecs == 1.0f; }, "-hx leaves 1.0"},
    Accepted{{"-i0.1"}, [](const Parms& p) { return p.clearSecs == 0.1f; }, "-i0.1"},
    Accepted{{"-i10"}, [](const Parms& p) { return p.clearSecs == 10.0f; }, "-i10"},
    Accepted{{"-080"}, [](const Parms& p) { return p.zeroLen == 80; }, "-080"},
    Accepted{{"-1+7"}, [](const Parms& p) { return p.oneLen == 7; }, "-1+7"},
    Accepted{{"-c1F"}, [](const Parms& p) { return p.controlByte == 0x1F; }, "-c1F"},
    Accepted{{"-czz"}, [](const Parms& p) { return p.controlByte == 0; }, "-czz leaves 0"},
    Accepted{{"-m0A"}, [](const Parms& p) { return p.multiLoadByte == 0x0A && p.multiLoadSet; }, "-m0A"},
    Accepted{{"-m00"}, [](const Parms& p) { return p.multiLoadByte == 0 && p.multiLoadSet; }, "-m00 counts as given"},
    Accepted{{"-sF000"}, [](const Parms& p) { return p.startHi == 0xF0 && p.startLo == 0x00 && p.startSet; }, "-sF000"},
    Accepted{{"-ts"}, [](const Parms& p) { return p.cartType == 's'; }, "-ts"},
    Accepted{{"-tsc"}, [](const Parms& p) { return p.cartType == 's'; }, "-tsc takes the first character"},
    Accepted{{"-v1"}, [](const Parms& p) { return p.volume == 1 && p.volumeSet; }, "-v1"},
    Accepted{{"-v10"}, [](const Parms& p) { return p.volume == 10; }, "-v10"},
    Accepted{{"-v07"}, [](const Parms& p) { return p.volume == 7; }, "-v07 is octal"},
    Accepted{{"-v+5"}, [](const Parms& p) { return p.volume == 5; }, "-v+5"},
    Accepted{{"-bf8sc"}, [](const Parms& p) { return p.bankSwitch == 3; }, "-bf8sc"},
    Accepted{{"-bF8", "-bMB"}, [](const Parms& p) { return p.bankSwitch == 16; }, "a later -b replaces"},
    Accepted{{"-oout.wav"}, [](const Parms& p) { return p.outName == "out.wav" && p.outPrefix.empty(); }, "-oout.wav"},
    Accepted{{"-k", "-p", "-r"}, [](const Parms& p) { return !p.use44k && p.forceBlank && p.rawOutput; }, "flags"}));

// Once game.bin has been queued, -k is queued as well and use44k keeps its default of 1. The
// second game.bin is dropped, so four arguments give two groups. Two groups turn -oX into a
// prefix; in the second parse the repeated a.bin leaves one group and no prefix.
TEST(Options, GroupsFollowTheFirstNonOption) {
    Parms parms = parse({"-oX", "game.bin", "-k", "game.bin"});
    EXPECT_EQ(parms.groupCount, 2);
    // ASSERT stops the test here, as the next line would otherwise follow a null pointer.
    ASSERT_NE(parms.groups, nullptr);
    EXPECT_EQ(parms.groups->fileName, "game.bin");
    ASSERT_NE(parms.groups->next, nullptr);
    EXPECT_EQ(parms.groups->next->fileName, "-k");
    EXPECT_EQ(parms.use44k, 1) << "-k after the first group is a group";
    EXPECT_EQ(parms.outPrefix, "X");
    // Must come before parms is assigned again, or the only pointer to the first list would be
    // lost.
    clearq(parms.groups);
    parms = parse({"-oX", "a.bin", "a.bin"});
    EXPECT_EQ(parms.groupCount, 1);
    EXPECT_EQ(parms.outPrefix, "") << "one group uses -o as its name";
    clearq(parms.groups);
}

struct Rejected {
    std::vector<std::string> args;
    // A std::string and not a char pointer, because the expected output of the lone dash contains
    // a NUL.
    std::string out;
};

void PrintTo(const Rejected& c, std::ostream* out) {
    for (const std::string& arg : c.args) *out << arg << " ";
}

class Rejects : public ScratchTest, public ::testing::WithParamInterface<Rejected> {};

// The image is appended after the options, so the usage text for a missing group cannot stand in
// for the expected message. Rejections are reported on standard output, and standard error has to
// stay empty.
TEST_P(Rejects, WithItsMessageAndStatusOne) {
    std::vector<std::string> args = GetParam().args;
    args.push_back("game.bin");
    RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(result.err, "");
}

// Many cases sit right beside an accepted value: -081 asks for length 81 where 80 passes, and
// -i0.099999994 is the float just below 0.1. -v08 fails although 8 is within 1-10, because a
// leading 0 means octal and 8 is no octal digit. In -199999999999999 the first 1 is the option and
// the rest is too large for an int. The case -c1f -m2 -q shows that options are handled in order:
// the confirmation of -c is already printed, -m2 ends the run, and -q is not reported.
INSTANTIATE_TEST_SUITE_P(Options, Rejects, ::testing::Values(
    Rejected{{"-q"}, "Unknown flag q\n"},
    Rejected{{"-K"}, "Unknown flag K\n"},
    Rejected{{"-"}, std::string("Unknown flag \0\n", 15)},
    Rejected{{"-d"}, "Illegal detail level!\n"},
    Rejected{{"-f"}, "Illegal .wav speed!\n"},
    Rejected{{"-h"}, "Illegal header length!\n"},
    Rejected{{"-h10.5"}, "Bad header length!\n"},
    Rejected{{"-h0"}, "Bad header length!\n"},
    Rejected{{"-hnan"}, "Bad header length!\n"},
    Rejected{{"-hinf"}, "Bad header length!\n"},
    Rejected{{"-i"}, "Illegal clearing tone length!\n"},
    Rejected{{"-i0.09"}, "Bad clearing tone length!\n"},
    Rejected{{"-i0.099999994"}, "Bad clearing tone length!\n"},
    Rejected{{"-inan"}, "Bad clearing tone length!\n"},
    Rejected{{"-0"}, "Zero-bit length must be provided for 0 flag!\n"},
    Rejected{{"-081"}, "Bad zero-bit length!\n"},
    Rejected{{"-00"}, "Bad zero-bit length!\n"},
    Rejected{{"-0x"}, "Bad zero-bit length!\n"},
    Rejected{{"-1"}, "One-bit length must be provided for 0 flag!\n"},
    Rejected{{"-199999999999999"}, "Bad one-bit length!\n"},
    Rejected{{"-c1"}, "Illegal control byte value!\n"},
    Rejected{{"-c123"}, "Illegal control byte value!\n"},
    Rejected{{"-c  "}, "Illegal control byte value!\n"},
    Rejected{{"-m1"}, "Illegal multi-byte value!\n"},
    Rejected{{"-sF00"}, "Illegal start address!\n"},
    Rejected{{"-sF0000"}, "Illegal start address!\n"},
    Rejected{{"-sF0zz"}, "Illegal start address!\n"},
    Rejected{{"-s    "}, "Illegal start address!\n"},
    Rejected{{"-t"}, "Type flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n"},
    Rejected{{"-tS"}, "Type flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n"},
    Rejected{{"-v"}, "Illegal volume value, must be 1-10\n"},
    Rejected{{"-v0"}, "Illegal volume value, must be 1-10\n"},
    Rejected{{"-v11"}, "Illegal volume value, must be 1-10\n"},
    Rejected{{"-v08"}, "Illegal volume value, must be 1-10\n"},
    Rejected{{"-v100"}, "Illegal volume value, must be 1-10\n"},
    Rejected{{"-vx"}, "Illegal volume value, must be 1-10\n"},
    Rejected{{"-v  "}, "Illegal volume value, must be 1-10\n"},
    Rejected{{"-bF9"}, "Illegal bankswitch type!\n"},
    Rejected{{"-b"}, "Illegal bankswitch type!\n"},
    Rejected{{"-o"}, "Output filename required for o flag\n"},
    Rejected{{"-o", "out.wav"}, "Output filename required for o flag\n"},
    Rejected{{"-o" + std::string(1024, 'x')}, "Output filename is longer than 1023 characters\n"},
    Rejected{{"-c1f", "-m2", "-q"}, "Control byte set to 1f\nIllegal multi-byte value!\n"},
    Rejected{{"--"}, "Unknown flag -\n"},
    Rejected{{"--helpme"}, "Unknown flag -\n"},
    Rejected{{std::string(256, 'g')}, "ERROR: a load group argument is longer than 255 characters\n"}));

class Usage : public ScratchTest {};

// The output is compared with this text character by character, spaces and newlines included, so a
// change to the program's help needs the same change here.
const std::string usageText =
    "\nRomsong 4.0 - August 1, 2001\n"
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
    "     -1#(one) = Length of one bit sine wave in bytes (overrides -f)\n";

// Asking for nothing to convert is not an error: the usage appears with status 0, also when
// options were given. The options are still processed first, so their confirmations precede the
// usage in command-line order; -czz leaves the byte at 0 and reports 00.
TEST_F(Usage, PrintedWithoutALoadGroup) {
    for (const auto& args : {std::vector<std::string>{}, {"-k"}, {"-d0", "-p"}}) {
        RunResult result = run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, usageText);
    }
    RunResult result = run({"-c1f"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Control byte set to 1f\n" + usageText);
    result = run({"-m0A", "-czz"});
    EXPECT_EQ(result.out, "Multi-load byte is $0a\nControl byte set to 00\n" + usageText);
}

// The queue of load groups.
std::vector<std::string> texts(const QNode* queue) {
    std::vector<std::string> all;
    // Follows the links up to the null at the end, so a null queue gives an empty vector. The
    // texts are copied and remain usable after the nodes are released.
    for (; queue; queue = queue->next) all.push_back(queue->fileName);
    return all;
}

// Takes one list through its life: build it with addq, duplicate it with qdup, drop the head with
// delq and release the rest with clearq, checking the counter along the way.
TEST(Queue, AddRefusesEqualTextsAndCountsWhatItAppends) {
    // count is the expected total after the step, not an amount to add: the second a.bin repeats 2
    // because nothing was appended.
    struct Step { const char* text; int count; };
    QNode* queue = nullptr;
    int count = 0;
    QNode* first = nullptr;
    for (const Step& step : {Step{"a.bin", 1}, Step{"b.bin", 2}, Step{"a.bin", 2}, Step{"a.bin+b.bin", 3},
                             Step{"A.bin", 4}, Step{"./a.bin", 5}}) {
        // addq returns the head and updates count through its parameter. The result has to be
        // kept, since the first call starts from null and creates the head.
        queue = addq(queue, step.text, count);
        if (!first) first = queue;
        EXPECT_EQ(queue, first) << "the first node stays the head";
        EXPECT_EQ(count, step.count) << step.text;
    }
    EXPECT_EQ(texts(queue), (std::vector<std::string>{"a.bin", "b.bin", "a.bin+b.bin", "A.bin", "./a.bin"}));

    int copies = 5;
    // qdup adds the number of nodes it copies to the counter it is given: 5 before, 5 copied, 10
    // after.
    QNode* copy = qdup(queue, copies);
    EXPECT_EQ(copies, 10);
    EXPECT_EQ(texts(copy), texts(queue));
    // The copy has nodes of its own, which is why both lists get a clearq below.
    EXPECT_NE(copy, queue);

    // delq removes the head and returns what follows, so queue must take the result; first refers
    // to the removed node from here on. Four nodes remain while count still says 5.
    queue = delq(queue);
    EXPECT_EQ(texts(queue).front(), "b.bin");
    EXPECT_EQ(count, 5) << "delq leaves the counter";
    clearq(queue);
    clearq(copy);
    EXPECT_EQ(delq(nullptr), nullptr);
    // Adding to null makes a list of one node. Deleting that node returns null, so nothing is left
    // to clear.
    QNode* single = addq(nullptr, "x", count);
    EXPECT_EQ(delq(single), nullptr);
}

TEST(Queue, PrintListsEveryText) {
    int count = 0;
    // The inner addq returns the head, which the outer call extends, so the list reads a.bin, then
    // b.bin+c.bin.
    QNode* queue = addq(addq(nullptr, "a.bin", count), "b.bin+c.bin", count);
    std::FILE* captured = std::tmpfile();
    consoleOut = captured;
    qprint(queue);
    // A null queue must print nothing; the exact comparison below would show any extra line.
    qprint(nullptr);
    consoleOut = stdout;
    // C requires a repositioning call between writing to a stream and reading from it. This one
    // also goes back to the start, so that fread sees the captured text.
    std::rewind(captured);
    char text[100] = {};
    // Reads at most 99 bytes, and the expected two lines take 38. A longer list in this test would
    // need a larger buffer, or the text would be cut off.
    size_t length = std::fread(text, 1, sizeof text - 1, captured);
    std::fclose(captured);
    EXPECT_EQ(std::string(text, length), "FileName: a.bin\nFileName: b.bin+c.bin\n");
    clearq(queue);
}

}  // namespace
