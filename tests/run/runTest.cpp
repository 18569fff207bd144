// The conversion run end to end: groups, images, output names, the size gate, the question
// asked before many files, and the statuses.
#include "testSupport.h"

namespace {

// Scratch-folder fixture for the conversion cases below; ManyFiles derives from it too, so a
// change to image() reaches the parameterised cases as well.
class Run : public ScratchTest {
protected:
    // Size and seed together settle the bytes: two calls with the same pair under different names
    // give equal images, which the comparison of two outputs in
    // NamesWithDotsKeepAllButTheLastExtension relies on. The size matters as much as the seed,
    // since the program accepts or refuses an image by it.
    void image(const std::string& name, size_t size, uint32_t seed) {
        writeFile(name, startingImage(size, seed));
    }
};

TEST_F(Run, OneGroupIsNamedAfterItsImageOrByDashO) {
    image("demo.bin", 2048, 1);
    ASSERT_EQ(run({"-d0", "demo.bin"}).status, 0);
    EXPECT_TRUE(exists("demo.wav"));
    // For a single group -o is the complete file name, so tape.out keeps its own extension and
    // gets no .wav added.
    ASSERT_EQ(run({"-d0", "-otape.out", "demo.bin"}).status, 0);
    EXPECT_TRUE(exists("tape.out"));
    EXPECT_EQ(readFile("tape.out"), readFile("demo.wav"));
    // This run replaces demo.wav with headerless output, so the comparison with tape.out has to
    // come before it. The file then opens with audio data where a WAV would have its RIFF header.
    ASSERT_EQ(run({"-d0", "-r", "demo.bin"}).status, 0);
    EXPECT_EQ(slice(readFile("demo.wav"), 0, 4), hexBytes("80 8F 9E AD")) << "raw output keeps the .wav name";
}

TEST_F(Run, SeveralGroupsUseThePrefix) {
    image("a.bin", 2048, 2);
    image("b.bin", 4096, 3);
    std::filesystem::create_directory(path("out"));
    RunResult result = run({"-d0", "-oout/", "a.bin", "b.bin"});
    ASSERT_EQ(result.status, 0);
    // Even at -d0 a run of several groups prints one such line per group, in command-line order; a
    // run of one group prints none.
    EXPECT_EQ(result.out, "Fname: a Ext: \nFname: b Ext: \n");
    EXPECT_TRUE(exists("out/a.wav"));
    EXPECT_TRUE(exists("out/b.wav"));
    // without -o the prefix is empty; every file has its own header and count
    ASSERT_EQ(run({"-d0", "a.bin", "b.bin"}).status, 0);
    EXPECT_EQ(readFile("a.wav"), readFile("out/a.wav"));
    // Offset 40 of the 44-byte header holds the length of the data, which must be all that follows
    // the header. A count carried over from a.wav would make the field in b.wav too large.
    EXPECT_EQ(le32(readFile("b.wav"), 40), readFile("b.wav").size() - 44);
}

TEST_F(Run, FolderAndDotsStayInTheBaseName) {
    std::filesystem::create_directories(path("roms.v2"));
    image("roms.v2/demo.bin", 2048, 4);
    // The dot in the folder's name must not be taken for the start of an extension: only demo.bin
    // loses its ending, and the file lands beside its image.
    ASSERT_EQ(run({"-d0", "./roms.v2/demo.bin"}).status, 0);
    EXPECT_TRUE(exists("roms.v2/demo.wav"));
    image("game.v1.bin", 2048, 5);
    image("level2.bin", 2048, 6);
    // Two groups, the first of two images joined by '+'. A joined group makes one file named after
    // its first image, so game.v1.wav appears and level2.wav does not.
    ASSERT_EQ(run({"-d0", "game.v1.bin+level2.bin", "roms.v2/demo.bin"}).status, 0);
    EXPECT_TRUE(exists("game.v1.wav")) << "only the last extension goes";
    EXPECT_FALSE(exists("level2.wav"));
}

// Names with dots in a collection: each keeps all but its last extension, in the file's
// name, the status line and the playlist's title, so that no two of them collide.
TEST_F(Run, NamesWithDotsKeepAllButTheLastExtension) {
    for (const char* name : {"Ms. Pac-Man (USA).bin", "Mr. Do! (USA).bin", "Mr. Do's Castle (USA).bin"}) image(name, 2048, 8);
    RunResult result = run({"-d0", "--playlist", "p.m3u", "Ms. Pac-Man (USA).bin", "Mr. Do! (USA).bin", "Mr. Do's Castle (USA).bin"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Fname: Ms. Pac-Man (USA) Ext: \nFname: Mr. Do! (USA) Ext: \nFname: Mr. Do's Castle (USA) Ext: \n");
    Bytes playlist = readFile("p.m3u");
    // Each entry is an #EXTINF line with length and title, followed by the file's name, in the
    // order of the command line.
    EXPECT_EQ(std::string(playlist.begin(), playlist.end()),
              "#EXTM3U\n#EXTINF:5,Ms. Pac-Man (USA)\nMs. Pac-Man (USA).wav\n#EXTINF:5,Mr. Do! (USA)\nMr. Do! (USA).wav\n"
              "#EXTINF:5,Mr. Do's Castle (USA)\nMr. Do's Castle (USA).wav\n");
    EXPECT_EQ(readFile("Mr. Do! (USA).wav"), readFile("Mr. Do's Castle (USA).wav")) << "the same image, two files";
}

TEST_F(Run, SameGroupTwiceIsConvertedOnce) {
    image("a.bin", 2048, 7);
    RunResult result = run({"a.bin", "a.bin"});
    ASSERT_EQ(result.status, 0);
    // The repeat is dropped before the files are counted, so the opening line says 1 and the
    // naming rule for a single group applies.
    EXPECT_EQ(result.out.find("Converting 1 file for"), 0u) << result.out;
    EXPECT_EQ(result.out.find("Fname"), std::string::npos) << "one group: the name comes from the group";
}

TEST_F(Run, SuperchargerSkipsAGroupWithAnImageItDoesNotTake) {
    image("a.bin", 2048, 8);
    image("c.bin", 8192, 9);
    image("e.bin", 4096, 10);
    // Three marker bytes that no conversion would produce: if the skipped group had replaced the
    // file, the comparison further down would show it.
    writeFile("a.wav", hexBytes("01 02 03"));
    // a file with the first part of a multiload game alone could never go on: none is written
    RunResult result = run({"-r", "-d0", "-ts", "a.bin+c.bin+d.bin", "e.bin"});
    EXPECT_EQ(result.status, 0) << "d.bin does not exist and is never opened";
    EXPECT_EQ(result.out, "Invalid file size for Supercharger, skipping\nFname: e Ext: \n");
    EXPECT_EQ(result.err, "romsong: c.bin is 8192 bytes; the Supercharger takes 2048, 4096, 6144, 8448 or 32767 bytes\n")
        << "the hint names the image it does not take";
    EXPECT_EQ(readFile("a.wav"), hexBytes("01 02 03")) << "the earlier file of that name stays";
    EXPECT_EQ(parseLoads(streamOf(readFile("e.wav")), {16})[0].toneAfter, 343u);

    // Without -d0 the status line carries the whole group as it was typed, followed by the reason
    // for the skip.
    result = run({"-ts", "a.bin+c.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("a.bin+c.bin -> Invalid file size for Supercharger, skipping\n"), std::string::npos);

    // A skip is not a failure: the status stays 0 even when the only group was skipped and nothing
    // was written.
    result = run({"-d0", "-ts", "c.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(exists("c.wav"));
}

TEST_F(Run, MissingImageEndsTheRunAndLeavesNoHalfFile) {
    image("a.bin", 2048, 11);
    writeFile("a.wav", hexBytes("01 02 03"));
    // The first image can be read and only the second fails, so the group as a whole has to be
    // given up without touching the earlier a.wav.
    RunResult result = run({"-d0", "a.bin+missing.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: unable to open .bin file missing.bin\n");
    EXPECT_EQ(readFile("a.wav"), hexBytes("01 02 03")) << "the earlier file of that name is untouched";
    // This test writes only a.bin and a.wav; the other three entries come from the fixture and
    // run(). The number must follow if those keep more or fewer files in the folder, and a
    // forgotten temporary file would make it 6.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 5) << "no temporary file is left";

    result = run({"-d0", "missing.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: unable to open .bin file missing.bin\n");
}

TEST_F(Run, GroupsBeforeAFailureStayComplete) {
    image("a.bin", 2048, 12);
    image("b.bin", 100, 13);
    // The 100-byte image fails only when its own group is reached, after a.wav has been finished,
    // so the length in that header must already be the final one.
    RunResult result = run({"-d0", "a.bin", "b.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ERROR!  Source .bin file must be 2048, 4096, 6144, 8192, 8448, 12288, 16384, 32768, or 65536 bytes\n"
                          "romsong: b.bin is 100 bytes, none of these sizes\n");
    Bytes wav = readFile("a.wav");
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    EXPECT_FALSE(exists("b.wav"));
}

TEST_F(Run, OutputThatCannotBeCreated) {
    image("a.bin", 2048, 14);
    RunResult result = run({"-d0", "-onowhere/a.wav", "a.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: unable to create wavFile nowhere/a.wav\n");
    // the status line gets the output's name only once the file is created
    result = run({"-onowhere/a.wav", "a.bin"});
    EXPECT_EQ(result.status, 1);
    // Compares from the first mention of a.bin to the end, so that the text printed before the
    // status line does not matter here.
    EXPECT_EQ(result.out.substr(result.out.find("a.bin")), "a.bin -> ERROR: unable to create wavFile nowhere/a.wav\n");
}

struct ManyFilesCase {
    int groups;
    std::string input;  // what the user types at the question
    int status;
};

// Joins the image() helper of Run with the case parameter; GoogleTest needs both in one fixture
// class for TEST_P.
class ManyFiles : public Run, public ::testing::WithParamInterface<ManyFilesCase> {};

// Five groups or more ask before the first file is written, and only "y" or "Y" goes on;
// four do not ask and read nothing.
TEST_P(ManyFiles, FiveGroupsOrMoreAskFirst) {
    const ManyFilesCase& c = GetParam();
    std::vector<std::string> args = {"-d0"};
    for (int i = 0; i < c.groups; ++i) {
        image("g" + std::to_string(i) + ".bin", 2048, 20 + i);
        args.push_back("g" + std::to_string(i) + ".bin");
    }
    RunResult result = run(args, c.input);
    std::string count = std::to_string(c.groups);
    // standard input is no terminal here: a refusal says how a script gets past the question
    std::string wayOut = "\nromsong: " + count + " files are made after a y on the terminal; --yes makes them without asking\n";
    EXPECT_EQ(result.err, c.groups >= 5 ? "Warning! " + count + " .wav files will be created, Continue? (Y/N)" +
                                              (c.status == 0 ? "" : wayOut)
                                        : "");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(exists("g0.wav"), c.status == 0) << "a refusal creates no file";
    EXPECT_EQ(exists("g" + std::to_string(c.groups - 1) + ".wav"), c.status == 0);
}

// The first character decides: "Y\n" goes on while " y" does not, as blanks are not skipped. An
// empty input, the end of the stream, counts as a refusal. With four groups even "n" changes
// nothing.
INSTANTIATE_TEST_SUITE_P(Run, ManyFiles, ::testing::Values(
    ManyFilesCase{5, "y", 0}, ManyFilesCase{5, "Y\n", 0}, ManyFilesCase{6, "y\n", 0}, ManyFilesCase{5, "n", 1},
    ManyFilesCase{5, " y", 1}, ManyFilesCase{5, "", 1}, ManyFilesCase{4, "", 0}, ManyFilesCase{4, "n", 0}));

}  // namespace
