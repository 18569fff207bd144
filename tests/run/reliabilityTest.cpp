// Nothing lost, nothing crashes: write errors, outputs that would replace images, files
// that are not images, odd names, and the size limit of the WAV length fields.
#include "testSupport.h"

#include <fstream>
#include <unistd.h>

namespace {

class Reliability : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        image = startingImage(2048, 1);
        writeFile("a.bin", image);
    }
    Bytes image;
};

// /dev/full opens normally and fails on writing, so the error arises after conversion has begun.
// The second run takes the same path with raw output.
TEST_F(Reliability, WriteErrorEndsTheRunWithStatusOne) {
    RunResult result = run({"-d0", "-o/dev/full", "a.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: unable to write wavFile /dev/full\n");
    result = run({"-d0", "-r", "-o/dev/full", "a.bin"});
    EXPECT_EQ(result.status, 1);
}

// A command line and the exact refusal expected for it on standard output.
struct Clash {
    std::vector<std::string> args;
    std::string out;
};

class Clashes : public Reliability, public ::testing::WithParamInterface<Clash> {};

TEST_P(Clashes, OutputThatIsAnImageIsRefusedBeforeAnythingIsWritten) {
    // An image that already ends in .wav: its default output name is its own name, so converting
    // it would overwrite it.
    writeFile("x.wav", image);
    // Two more names for a.bin, one sharing its data and one pointing to it. Comparing paths as
    // text would miss both, so these cases need a check of which file a name leads to.
    std::filesystem::create_hard_link(path("a.bin"), path("hard.wav"));
    std::filesystem::create_symlink("a.bin", path("link.wav"));
    RunResult result = run(GetParam().args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, GetParam().out);
    EXPECT_EQ(readFile("a.bin"), image);
    EXPECT_EQ(readFile("x.wav"), image);
    EXPECT_FALSE(exists("a.wav")) << "not even the groups before the clash are written";
    EXPECT_FALSE(exists("y.wav"));
}

// Covers an explicit -o, a default name, a clash in a later group, another spelling and both kinds
// of link. In the case with y.bin and y.wav neither file exists, so there the clash must be found
// from the names alone, before any image is opened.
INSTANTIATE_TEST_SUITE_P(Reliability, Clashes, ::testing::Values(
    Clash{{"-d0", "-oa.bin", "a.bin"}, "ERROR: output file a.bin is also an image of this run; nothing written\n"},
    Clash{{"-d0", "x.wav"}, "ERROR: output file x.wav is also an image of this run; nothing written\n"},
    Clash{{"-d0", "a.bin", "x.wav"}, "ERROR: output file x.wav is also an image of this run; nothing written\n"},
    Clash{{"-d0", "a.bin", "y.bin", "y.wav"}, "ERROR: output file y.wav is also an image of this run; nothing written\n"},
    Clash{{"-d0", "-o./a.bin", "a.bin+x.wav"}, "ERROR: output file ./a.bin is also an image of this run; nothing written\n"},
    Clash{{"-d0", "-ohard.wav", "a.bin"}, "ERROR: output file hard.wav is also an image of this run; nothing written\n"},
    Clash{{"-d0", "-olink.wav", "a.bin"}, "ERROR: output file link.wav is also an image of this run; nothing written\n"}));

TEST_F(Reliability, SchemeErrorLeavesTheEarlierFileOfThatName) {
    writeFile("a.wav", hexBytes("AA BB"));
    RunResult result = run({"-d0", "-bF8", "a.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Bankswitch scheme F8 is not legal for a 2K ROM\n"
                          "romsong: a.bin is 2048 bytes; -b takes 2K or CV for it\n");
    EXPECT_EQ(readFile("a.wav"), hexBytes("AA BB"));
    int files = 0;
    // Counts the entries that are not .part files; the total on the next line equals it just when
    // there is no .part file at all.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.path().extension() != ".part";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), files) << "no temporary file left";
}

TEST_F(Reliability, FinishedFileReplacesTheOldOneWhole) {
    // Deliberately longer than the new WAV, so writing over it in place without cutting it would
    // leave old bytes at the end, and the size checks below would fail.
    writeFile("a.wav", Bytes(500000, 0x11));
    ASSERT_EQ(run({"-d0", "a.bin"}).status, 0);
    Bytes wav = readFile("a.wav");
    // Offset 40 holds the length of the sample data, which is the file without its 44-byte header.
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    EXPECT_LT(wav.size(), 500000u);
    // through a symbolic link the file it names is replaced and the link stays
    std::filesystem::create_directory(path("store"));
    // The target of a relative link is resolved from the link's own folder. Renaming a finished
    // file onto b.wav itself would replace the link and leave the store empty.
    std::filesystem::create_symlink("store/real.wav", path("b.wav"));
    ASSERT_EQ(run({"-d0", "-ob.wav", "a.bin"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("b.wav")));
    EXPECT_EQ(readFile("store/real.wav"), wav);
}

TEST_F(Reliability, DeviceOutputIsWrittenWhereItLeads) {
    // /dev/stdout leads to the file the test's shell redirected standard output to
    RunResult result = run({"-d0", "-o/dev/stdout", "a.bin"});
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(run({"-d0", "a.bin"}).status, 0);
    EXPECT_EQ(Bytes(result.out.begin(), result.out.end()), readFile("a.wav"));
    // a pipe and a FIFO cannot seek: their length fields are worked out beforehand
    std::string romsong = std::string("'") + ROMSONG_BINARY + "'";
    std::string in = "cd '" + dir.string() + "' && ";
    // The shell returns the status of cat, not of the converter, so a failed conversion is noticed
    // through the comparison that follows.
    ASSERT_EQ(std::system((in + romsong + " -d0 -o/dev/stdout a.bin | cat > piped.wav").c_str()), 0);
    EXPECT_EQ(readFile("piped.wav"), readFile("a.wav"));
    // The reader is started in the background first, because opening a FIFO for writing waits
    // until someone opens it for reading.
    ASSERT_EQ(std::system((in + "mkfifo fifo && (cat fifo > fromFifo.wav &) && " + romsong + " -d0 -ofifo a.bin").c_str()), 0);
    // The command can return before the background cat has stored the last bytes, so this waits
    // for the full size, at most 100 times 0.05 seconds, or about 5 seconds.
    for (int wait = 0; wait < 100 && readFile("fromFifo.wav").size() < readFile("a.wav").size(); ++wait) {
        std::system("sleep 0.05");
    }
    EXPECT_EQ(readFile("fromFifo.wav"), readFile("a.wav"));
}

TEST_F(Reliability, ImagesThatAreNotFiles) {
    std::filesystem::create_directory(path("roms"));
    // A folder and a device each get a message of their own, different from the one for a file
    // that cannot be opened.
    RunResult result = run({"-d0", "roms"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: roms is a folder, not a .bin file\n");
    result = run({"-d0", "/dev/null"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: /dev/null is not a regular file\n");
    if (geteuid() != 0) {  // root reads every file
        writeFile("locked.bin", image);
        std::filesystem::permissions(path("locked.bin"), std::filesystem::perms::none);
        result = run({"-d0", "locked.bin"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "ERROR: unable to open .bin file locked.bin\n");
    }
}

// Were a name used as a printf format, %s and %x would read arguments that were not passed and %n
// would write to memory. The first run takes the name through the status line, the second through
// an error message.
TEST_F(Reliability, NamesAreNeverFormats) {
    writeFile("%s%n%x.bin", image);
    RunResult result = run({"%s%n%x.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("%s%n%x.bin -> %s%n%x.wav\n"), std::string::npos) << result.out;
    result = run({"-d0", "%n%n.bin"});
    EXPECT_EQ(result.out, "ERROR: unable to open .bin file %n%n.bin\n");
}

TEST_F(Reliability, ParentFolderStaysInTheBaseName) {
    std::filesystem::create_directory(path("sub"));
    ASSERT_EQ(run({"-d0", "sub/../a.bin"}).status, 0);
    EXPECT_TRUE(exists("a.wav"));
    // This is the name that would result from cutting at the first dot of the path instead of the
    // last one in the file name.
    EXPECT_FALSE(exists("sub/.wav"));
}

TEST_F(Reliability, GroupPastTheLengthFieldsIsRefused) {
    // 640 samples a stream byte and a 10-second header: a 65536-byte image takes about
    // 44 MB, so a group of 110 of them passes the 4 GB of the length fields at about the 99th.
    Bytes big = randomImage(65536, 2);
    writeFile("m", big);
    std::string group = "m";
    // Gives 110 loads in all, the first m and 109 more, reusing one file on disk.
    for (int i = 1; i < 110; ++i) group += "+m";
    // Zero and one bits both last 80 samples, so a byte takes 8 * 80 = 640 whatever its value and
    // the size does not depend on the random image. Writing to /dev/null keeps gigabytes off the
    // disk.
    RunResult result = run({"-d0", "-080", "-180", "-h10", "-o/dev/null", group});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("ERROR: /dev/null would pass the 4 GB size limit of its length fields\n"), std::string::npos);
}

}  // namespace
