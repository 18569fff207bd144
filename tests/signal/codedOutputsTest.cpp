// Outputs in the form their name asks for: FLAC, Ogg Vorbis and MP3 through the one
// writer, read back by sox (a reader this program does not write) and checked by --verify.
#include "testSupport.h"

namespace {

// Each test starts with a fresh game.bin of 4096 bytes, runs the program on it, then asks sox and
// soxi what was written. A command that yields no value reads as an empty string in both helpers.
class CodedOutputs : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("game.bin", startingImage(4096, 21));
    }
    // The samples sox reads from a file, as 16-bit signed numbers.
    std::string samplesOf(const std::string& name) const {
        // Raw output carries no header, so files of different containers compare by their samples
        // alone.
        return shell("sox -V1 " + name + " -e signed -b 16 -t raw -").value_or("");
    }
    // With one option soxi prints that single property and a newline, which is why expected values
    // end in "\n".
    std::string soxInfo(const std::string& option, const std::string& name) const {
        return shell("soxi " + option + " " + name).value_or("");
    }
};

// One row of the parameterized test. Channels and rate are kept as text so they compare directly
// with what soxi prints.
struct Coded {
    const char* options;
    const char* name;
    const char* encoding;  // as soxi -e names it
    const char* channels;
    const char* rate;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Coded.
// Without it a failing row would be shown as the raw bytes of its pointers.
void PrintTo(const Coded& form, std::ostream* out) { *out << form.name << " " << form.options; }

class CodedForms : public CodedOutputs, public ::testing::WithParamInterface<Coded> {};

TEST_P(CodedForms, WrittenInTheFormTheNameAsksAndVerified) {
    const Coded& form = GetParam();
    ASSERT_EQ(runWords(std::string("-d0 ") + form.options + " -o" + form.name + " game.bin").status, 0);
    // The same options written as WAV give the reference that the coded file's samples are held
    // against.
    ASSERT_EQ(runWords(std::string("-d0 ") + form.options + " -ogame.wav game.bin").status, 0);
    EXPECT_EQ(soxInfo("-e", form.name), std::string(form.encoding) + "\n");
    EXPECT_EQ(soxInfo("-c", form.name), std::string(form.channels) + "\n");
    EXPECT_EQ(soxInfo("-r", form.name), std::string(form.rate) + "\n");
    std::string samples = samplesOf(form.name);
    if (std::string(form.encoding) == "FLAC") {
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both sample strings in full.
        EXPECT_TRUE(samples == samplesOf("game.wav")) << "FLAC keeps every sample";
    } else {
        // A lossy form lengthens the file by its encoder's padding, never shortens it.
        EXPECT_GE(samples.size(), samplesOf("game.wav").size());
    }
    // Verification runs twice: first on what sox decoded, so the load survives a foreign decoder,
    // then on the coded file itself.
    ASSERT_TRUE(shell("sox -V1 " + std::string(form.name) + " decoded.wav"));
    RunResult verified = run({"--verify", "decoded.wav"});
    EXPECT_EQ(verified.status, 0) << verified.out;
    EXPECT_EQ(run({"--verify", form.name}).status, 0);
    EXPECT_FALSE(exists("game.wav.part"));
}

// Rows without --rate expect 44100, or 22050 with -k. The upper-case GAME.FLAC shows that the
// ending's case does not matter.
INSTANTIATE_TEST_SUITE_P(Signal, CodedForms, ::testing::Values(
    Coded{"", "game.flac", "FLAC", "1", "44100"},
    Coded{"-k -f4", "game.flac", "FLAC", "1", "22050"},
    Coded{"--stereo=opposite --format s16 --rate 48000", "GAME.FLAC", "FLAC", "2", "48000"},
    Coded{"", "game.ogg", "Vorbis", "1", "44100"},
    Coded{"-k -f3 --stereo", "game.ogg", "Vorbis", "2", "22050"},
    Coded{"--rate 96000 --format s16", "game.ogg", "Vorbis", "1", "96000"},
    Coded{"", "game.mp3", "MPEG audio (layer I, II or III)", "1", "44100"},
    Coded{"-f0 --stereo=both --rate 48000", "game.mp3", "MPEG audio (layer I, II or III)", "2", "48000"}));

TEST_F(CodedOutputs, MpegIsWrittenAtItsHighestBitRate) {
    ASSERT_EQ(run({"-d0", "-ogame.mp3", "game.bin"}).status, 0);
    EXPECT_EQ(soxInfo("-B", "game.mp3"), "320k\n");
    // This run writes over the 320k file, so reading 160k also shows that the name was replaced.
    ASSERT_EQ(run({"-d0", "-k", "-ogame.mp3", "game.bin"}).status, 0);
    EXPECT_EQ(soxInfo("-B", "game.mp3"), "160k\n") << "MPEG-2, at 22050 Hz, goes no higher";
}

TEST_F(CodedOutputs, EveryOtherNameAndStandardOutputStayWav) {
    ASSERT_EQ(run({"-d0", "-ogame.wav", "game.bin"}).status, 0);
    Bytes wav = readFile("game.wav");
    // Near misses of a coded ending: one followed by .wav, one with a letter too many, one without
    // its dot, one cut short.
    for (const char* name : {"game.flac.wav", "game.mp3x", "flac", "game.og"}) {
        ASSERT_EQ(run({"-d0", std::string("-o") + name, "game.bin"}).status, 0) << name;
        EXPECT_TRUE(readFile(name) == wav) << name;
    }
    RunResult piped = run({"-d0", "-o-", "game.bin"});
    ASSERT_EQ(piped.status, 0);
    EXPECT_TRUE(Bytes(piped.out.begin(), piped.out.end()) == wav);
}

// The summary names the form the run writes; WAV's line stays as it always was.
TEST_F(CodedOutputs, TheSummaryNamesTheFormWritten) {
    // These runs leave out -d0 because the summary is what they check. With two groups -o is a
    // prefix, not a file name, so game.flac there still means WAV.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-ogame.flac", "game.bin"}, "  Using 44khz FLAC format with a 1.00 second header tone\n"},
        {{"-k", "-ogame.OGG", "game.bin"}, "  Using 22khz Ogg Vorbis format with a 1.00 second header tone\n"},
        {{"--rate", "48000", "-ogame.mp3", "game.bin"}, "  Using 48khz MP3 format with a 1.00 second header tone\n"},
        {{"-ogame.wav", "game.bin"}, "  Using 44khz .wav format with a 1.00 second header tone\n"},
        {{"-r", "-ogame.raw", "game.bin"}, "  Using 44khz .wav format with a 1.00 second header tone\n"},
        {{"-ogame.flac", "game.bin", "other.bin"}, "  Using 44khz .wav format with a 1.00 second header tone\n"},
    };
    writeFile("other.bin", readFile("game.bin"));
    for (const auto& [args, line] : cases) {
        RunResult result = run(args);
        ASSERT_EQ(result.status, 0) << args[0];
        // The summary is the second line of output: the search skips past the first newline and
        // compares only as many characters as the expected line has.
        EXPECT_EQ(result.out.substr(result.out.find('\n') + 1, line.size()), line) << args[0];
    }
}

TEST_F(CodedOutputs, RawRefusesTheseNamesAndAFailedOneKeepsTheOldFile) {
    // Known bytes stand in for an earlier output, so a refused run that touched the file would
    // show.
    writeFile("game.flac", hexBytes("01 02 03"));
    RunResult raw = run({"-d0", "-r", "-ogame.flac", "game.bin"});
    EXPECT_EQ(raw.status, 1);
    EXPECT_EQ(raw.out, "ERROR: -r writes the load stream's bytes, not audio: game.flac asks for FLAC; nothing written\n");
    EXPECT_EQ(readFile("game.flac"), hexBytes("01 02 03"));
    // MP3 has no 96000 Hz: the file of that name stays as it was, and nothing else is left.
    writeFile("game.mp3", hexBytes("04 05"));
    RunResult fast = run({"-d0", "--rate", "96000", "-ogame.mp3", "game.bin"});
    EXPECT_EQ(fast.status, 1);
    EXPECT_EQ(fast.out, "ERROR: MP3 has no 96000 Hz: game.mp3 takes --rate 48000 or lower; nothing written\n");
    EXPECT_EQ(readFile("game.mp3"), hexBytes("04 05"));
    size_t files = 0;
    // Each name not starting with a dot adds one. A leftover partial file or a WAV written instead
    // would raise the count above 3.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.path().filename().string()[0] != '.';
    EXPECT_EQ(files, 3u) << "game.bin, game.flac and game.mp3 alone";
}

}  // namespace
