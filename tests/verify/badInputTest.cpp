// Files that are odd, broken or not recordings at all: a clear verdict or a clear message,
// never a crash or a hang.
#include <functional>

#include "../testSupport.h"
#include "wavMaker.h"

namespace {

// The offset 40 holds the data size only when the file is a 12-byte RIFF header, a 24-byte format
// chunk and then the data chunk at 36. Both callers build exactly that; with another chunk in
// front, other bytes would be overwritten. The size in the RIFF header stays as it was, and the
// caller's bytes are untouched because the file is taken by value.
Bytes withDataSize(Bytes file, uint32_t size) {
    // Lowest byte first, as RIFF stores its numbers: 0x7FFFFFF0 is written as F0 FF FF 7F.
    for (int i = 0; i < 4; ++i) file[40 + i] = static_cast<uint8_t>(size >> (8 * i));
    return file;
}

struct BadInput {
    const char* name;
    // Called in the test body once the conversion has run; the cases that need no real samples
    // ignore the argument.
    std::function<Bytes(const Bytes& samples)> file;
    // 0 when verified, 1 when the file was read but not verified, 2 when it could not be read.
    int status;
    const char* says;  // found in standard output, or in standard error with status 2
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// BadInput.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

// Has to agree with the rate and sample size convertedSamples() yields, since the cases wrap those
// samples again without converting them.
const Bytes format8 = chunk("fmt ", pcmFormat(22050, 1, 8));

class BadInputs : public ScratchTest, public ::testing::WithParamInterface<BadInput> {
protected:
    // The 8-bit samples of a 2048-byte image converted at 22050 Hz.
    Bytes convertedSamples() {
        writeFile("a.bin", startingImage(2048, 8));
        // EXPECT, because ASSERT returns without a value and so cannot stand in a function that
        // returns Bytes.
        EXPECT_EQ(run({"-d0", "-k", "a.bin"}).status, 0);
        Bytes wav = readFile("a.wav");
        // Drops 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header, so the
        // file must hold at least 44 bytes and have no other chunk before its data.
        return Bytes(wav.begin() + 44, wav.end());
    }
};

TEST_P(BadInputs, GiveAClearVerdictOrMessage) {
    Bytes samples = convertedSamples();
    writeFile("in.wav", GetParam().file(samples));
    RunResult result = run({"--verify", "in.wav"});
    EXPECT_EQ(result.status, GetParam().status) << result.out << result.err;
    // Chosen by the expected status, not the actual one, so a message on the wrong stream fails
    // the case.
    const std::string& text = GetParam().status == 2 ? result.err : result.out;
    EXPECT_NE(text.find(GetParam().says), std::string::npos) << result.out << result.err;
}

// RIFF follows an odd-sized chunk with a pad byte its size leaves out, so a 3-byte chunk before
// the data shows whether the reader steps over it. In unsigned 8-bit samples 128 is the middle
// level, hence its use for silence and as the extra odd sample. A cut at 30 bytes falls inside the
// format chunk, whose body runs from 20 to 36. The file that begins with fLaC is refused as an
// unreadable sound file, while random bytes get the advice to convert.
INSTANTIATE_TEST_SUITE_P(Verify, BadInputs, ::testing::Values(
    BadInput{"chunkBeforeFormat", [](const Bytes& s) { return riffWave({chunk("LIST", Bytes(10, 'x')), format8, chunk("data", s)}); },
             0, "in.wav: verified"},
    BadInput{"oddChunkBeforeData", [](const Bytes& s) { return riffWave({format8, chunk("junk", Bytes(3, 7)), chunk("data", s)}); },
             0, "in.wav: verified"},
    BadInput{"oddSizedData", [](const Bytes& s) { Bytes odd = s; odd.push_back(128); return riffWave({format8, chunk("data", odd)}); },
             0, "in.wav: verified"},
    BadInput{"dataSizeZero", [](const Bytes& s) { return withDataSize(riffWave({format8, chunk("data", s)}), 0); },
             1, "in.wav: NOT verified (no load found)"},
    BadInput{"dataSizePastTheEnd", [](const Bytes& s) { return withDataSize(riffWave({format8, chunk("data", s)}), 0x7FFFFFF0); },
             0, "in.wav: verified"},
    BadInput{"cutInThePages", [](const Bytes& s) { return riffWave({format8, chunk("data", slice(s, 0, s.size() * 2 / 3))}); },
             1, "NOT verified (load 1: cut short after 5 of 8 pages"},
    BadInput{"cutInTheHeader", [](const Bytes& s) { return slice(riffWave({format8, chunk("data", s)}), 0, 30); },
             2, "romsong: cannot read in.wav: not a sound file this program reads"},
    BadInput{"rateTooLow", [](const Bytes& s) { return riffWave({chunk("fmt ", pcmFormat(4000, 1, 8)), chunk("data", s)}); },
             2, "romsong: cannot read in.wav: its sample rate of 4000 Hz is outside 8000 to 192000 Hz"},
    BadInput{"flacThatIsNot", [](const Bytes&) { Bytes b = {'f', 'L', 'a', 'C'}; Bytes r = randomImage(3000, 2); b.insert(b.end(), r.begin(), r.end()); return b; },
             2, "romsong: cannot read in.wav: not a sound file this program reads"},
    BadInput{"silence", [](const Bytes& s) { return riffWave({format8, chunk("data", Bytes(s.size(), 128))}); },
             1, "in.wav: NOT verified (no load found)"},
    BadInput{"noise", [](const Bytes& s) { return riffWave({format8, chunk("data", randomImage(s.size(), 9))}); },
             1, "in.wav: NOT verified (no load found)"},
    BadInput{"randomBytes", [](const Bytes&) { return randomImage(100000, 4); },
             2, "romsong: in.wav: this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw streams; convert it first, "
                "e.g. ffmpeg -i in.wav in-audio.wav\n"},
    BadInput{"empty", [](const Bytes&) { return Bytes(); }, 2, "romsong: cannot read in.wav: the file is empty\n"}
));

class CommandLine : public ScratchTest {};

TEST_F(CommandLine, UnreadableFilesEndWithStatusTwoAndTheOthersAreStillVerified) {
    std::filesystem::create_directory(path("folder.wav"));
    writeFile("a.bin", startingImage(2048, 8));
    ASSERT_EQ(run({"-d0", "a.bin"}).status, 0);
    // The good recording comes last, so its verdict shows that neither failure before it ended the
    // run.
    RunResult result = run({"--verify", "missing.wav", "folder.wav", "a.wav"});
    EXPECT_EQ(result.status, 2);
    // The whole of standard error is compared: one line for each unreadable file, in the order
    // given, and nothing for a.wav.
    EXPECT_EQ(result.err, "romsong: cannot read missing.wav: No such file or directory\n"
                          "romsong: cannot read folder.wav: Is a directory\n");
    EXPECT_NE(result.out.find("a.wav: verified"), std::string::npos);
}

TEST_F(CommandLine, WrongCommandLinesEndWithStatusTwo) {
    // Some of these arguments pass elsewhere: --decode takes -o with a single recording, and
    // --verify takes "-" as standard input.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--verify"}, {"--verify", "--channel", "centre", "a.wav"}, {"--verify", "--plot"},
             {"--verify", "-q", "a.wav"}, {"--verify", "-ox.bin", "a.wav"}, {"--decode", "-ox.bin", "a.wav", "b.wav"},
             {"--decode", "-"}}) {
        RunResult result = run(args);
        EXPECT_EQ(result.status, 2) << args.back();
        // A missing recording ends with status 2 as well, and a.wav is not written here; the usage
        // text shows that the command line itself was refused.
        EXPECT_NE(result.err.find("usage: romsong --verify"), std::string::npos) << result.err;
    }
}

// --help and --version answer among the verifier's options as among the converter's.
TEST_F(CommandLine, HelpAndVersionAnswerHereToo) {
    // No a.wav is written in this test, so status 0 also shows that the run ends before the
    // recording is opened.
    RunResult help = run({"--verify", "--help", "a.wav"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, run({"--help"}).out);
    RunResult version = run({"--decode", "a.wav", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "romsong 4.0\n");
    RunResult after = run({"--verify", "-m01", "--help", "-cE6", "a.wav"});
    EXPECT_EQ(after.status, 0);
    // Equality also shows that -cE6, which stands after --help, is not told: its "Control byte set
    // to e6" would make the output differ.
    EXPECT_EQ(after.out, "Multi-load byte is $01\n" + help.out) << "the letters before --help tell their lines first";
}

// A letter the converter refuses is told as the converter tells it, after what the letters
// before it said, and ends the run as a wrong command line does.
TEST_F(CommandLine, RefusedLettersAreToldAsTheConverterTellsThem) {
    RunResult result = run({"--verify", "-cE6", "-tx", "a.wav"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "Control byte set to e6\nType flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n");
    // Compared whole, so no usage text follows this refusal, unlike that of an unknown long
    // option.
    EXPECT_EQ(result.err, "romsong: -t takes s (Supercharger) or c (Cuttle Cart) joined to the letter, as in -ts; "
                          "romsong --help lists the options\n");
}

// A mistyped long option is told as the converter tells one: the nearest known option.
TEST_F(CommandLine, UnknownLongOptionsNameTheNearestOne) {
    // The option is named without its value, as --imag=a.bin shows, and --xyz is near no known
    // option, so it gets the pointer to --help instead of a suggestion.
    for (const auto& [args, refusal] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--verify", "--plto", "x.svg", "a.wav"}, "romsong: unknown option --plto (did you mean --plot?)\n"},
             {{"--verify", "--imag=a.bin", "a.wav"}, "romsong: unknown option --imag (did you mean --image?)\n"},
             {{"--decode", "--keep", "a.wav"}, "romsong: unknown option --keep (did you mean --keep-failed?)\n"},
             {{"--verify", "--json=1", "a.wav"}, "romsong: --json takes no value; write --json alone\n"},
             {{"--verify", "--xyz", "a.wav"}, "romsong: unknown option --xyz; romsong --help lists the options\n"}}) {
        RunResult result = run(args);
        EXPECT_EQ(result.status, 2) << refusal;
        // Takes the first line with its line break. Without any line break, npos + 1 wraps to 0,
        // the piece is empty and the comparison fails.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), refusal);
        EXPECT_NE(result.err.find("usage: romsong --verify"), std::string::npos) << result.err;
    }
}

}  // namespace
