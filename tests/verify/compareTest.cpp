// --image: each load of a recording against what converting the images sends, so that a
// change the checksums cannot see (a page byte and its checksum changed together) is caught.
#include "../testSupport.h"
#include "image/archiveMaker.h"

namespace {

class Compare : public ScratchTest {
protected:
    // a.bin (16 pages) then b.bin (8 pages) as one raw stream, and where page record `page`
    // of the first load begins in it.
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(4096, 11));
        writeFile("b.bin", startingImage(2048, 12));
        ASSERT_EQ(run({"-d0", "-r", "-otape.raw", "a.bin+b.bin"}).status, 0);
    }
    static size_t pageRecordAt(int page) { return 5074 + 1 + 8 + static_cast<size_t>(page) * 258; }
};

struct Tamper {
    const char* name;
    size_t at;     // the byte changed by +1 (0: none)
    size_t undo;   // the byte changed by -1, so that the record still sums right
    std::vector<std::string> images;
    int status;
    const char* says;
};

void PrintTo(const Tamper& tamper, std::ostream* out) { *out << tamper.name; }

class Tampers : public Compare, public ::testing::WithParamInterface<Tamper> {};

TEST_P(Tampers, AreFoundWhereTheyAre) {
    const Tamper& tamper = GetParam();
    Bytes stream = readFile("tape.raw");
    if (tamper.at) {
        ++stream[tamper.at];
        --stream[tamper.undo];
    }
    writeFile("tape.raw", stream);
    std::vector<std::string> args = {"--verify"};
    for (const std::string& image : tamper.images) args.insert(args.end(), {"--image", image});
    args.push_back("tape.raw");
    RunResult result = run(args);
    EXPECT_EQ(result.status, tamper.status) << result.out << result.err;
    EXPECT_NE(result.out.find(tamper.says), std::string::npos) << result.out;
}

// Page record 4 of the first load: its page&bank byte, checksum, then its bytes.
INSTANTIATE_TEST_SUITE_P(Verify, Tampers, ::testing::Values(
    Tamper{"untouched", 0, 0, {"a.bin", "b.bin"}, 0,
           ", matches a.bin\nload 2 at offset 11276: start F000, 8 pages, matches b.bin\ntape.raw: verified"},
    Tamper{"pageByteAndChecksumUnseenWithoutImages", 5074 + 9 + 4 * 258, 5074 + 9 + 4 * 258 + 1, {}, 0, "tape.raw: verified"},
    Tamper{"pageByteAndChecksum", 5074 + 9 + 4 * 258, 5074 + 9 + 4 * 258 + 1, {"a.bin", "b.bin"}, 1,
           "load 1 page 5 goes to 11, not 10 as in a.bin"},
    Tamper{"dataByteAndChecksum", 5074 + 9 + 4 * 258 + 2 + 17, 5074 + 9 + 4 * 258 + 1, {"a.bin", "b.bin"}, 1,
           "load 1 page 5 byte 17 differs from a.bin"},
    Tamper{"imagesSwapped", 0, 0, {"b.bin", "a.bin"}, 1, "load 1 header byte 2 (control byte) differs from b.bin"},
    Tamper{"oneImageMore", 0, 0, {"a.bin", "b.bin", "a.bin"}, 1, "tape.raw: NOT verified (no load for a.bin)"},
    Tamper{"oneImageFewer", 0, 0, {"a.bin"}, 1, "load 2 has no image named to compare with"}
));

TEST_F(Compare, TakesTheDeviceLettersTheConversionTook) {
    ASSERT_EQ(run({"-d0", "-ts", "-m05", "-otape.raw", "-r", "a.bin"}).status, 0);
    EXPECT_EQ(run({"--verify", "--image", "a.bin", "tape.raw"}).status, 1);
    RunResult same = run({"--verify", "-ts", "-m05", "--image=a.bin", "tape.raw"});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
}

// An archive of one image is that image, as it is to the converter; one of two is refused,
// as is one of no image.
TEST_F(Compare, ArchivesStandForTheImageInside) {
    writeArchive(path("a.zip"), ArchiveForm::zip, {{"notes.txt", hexBytes("41 0a")}, {"roms/a.bin", readFile("a.bin")}});
    writeArchive(path("b.bin.gz"), ArchiveForm::gzip, {{"data", readFile("b.bin")}});
    writeArchive(path("both.zip"), ArchiveForm::zip, {{"a.bin", readFile("a.bin")}, {"b.bin", readFile("b.bin")}});
    writeArchive(path("none.zip"), ArchiveForm::zip, {{"notes.txt", hexBytes("41 0a")}});
    RunResult same = run({"--verify", "--image", "a.zip", "--image", "b.bin.gz", "tape.raw"});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_NE(same.out.find("matches a.zip"), std::string::npos) << same.out;
    EXPECT_NE(same.out.find("matches b.bin.gz"), std::string::npos) << same.out;
    const std::pair<const char*, const char*> refusals[] = {
        {"both.zip", "romsong: both.zip holds 2 images: --image takes one for each load\n"},
        {"none.zip", "romsong: none.zip holds no image\n"},
    };
    for (const auto& [archive, err] : refusals) {
        RunResult result = run({"--verify", "--image", archive, "tape.raw"});
        EXPECT_EQ(result.status, 2) << archive;
        EXPECT_EQ(result.err, err);
    }
}

TEST_F(Compare, ImageThatCannotBeReadIsNamed) {
    ASSERT_EQ(run({"-d0", "-otape.raw", "-r", "a.bin"}).status, 0);
    // a FIFO is refused before it is opened, where it was waited on for ever, and a folder
    // is named, where reading it ended the program
    std::filesystem::create_directory(path("roms"));
    ASSERT_TRUE(shell("mkfifo fifo"));
    for (const auto& [image, reason] : {std::pair{"none.bin", "No such file or directory"},
                                        std::pair{"roms", "Is a directory"}, std::pair{"fifo", "not a regular file"},
                                        std::pair{"/dev/null", "not a regular file"}}) {
        RunResult result = run({"--verify", "--image", image, "tape.raw"});
        EXPECT_EQ(result.status, 2) << image;
        EXPECT_EQ(result.err, std::string("romsong: cannot read ") + image + ": " + reason + "\n");
    }
}

}  // namespace
