// Images kept in archives, converted end to end: an archive of one image is that image
// under the archive's name, one of several gives a group for each, named after its entry,
// and a damaged archive, one of no image and an entry over 1 MiB are refused with a
// message and nothing written.
#include "../testSupport.h"
#include "image/archiveMaker.h"

namespace {

class Archives : public ScratchTest {
protected:
    // The bytes converting the image file itself writes, with the options given.
    Bytes converted(const Bytes& image, const std::vector<std::string>& options = {}) {
        writeFile("reference.bin", image);
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-d0", "-oreference.wav", "reference.bin"});
        EXPECT_EQ(run(args).status, 0);
        Bytes wav = readFile("reference.wav");
        std::filesystem::remove(path("reference.bin"));
        std::filesystem::remove(path("reference.wav"));
        return wav;
    }
    std::vector<std::string> wavFiles() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files()) {
            if (name.size() > 4 && name.substr(name.size() - 4) == ".wav") names.push_back(name);
        }
        return names;
    }
};

const Bytes notes = {'s', 'o', 'm', 'e', ' ', 'n', 'o', 't', 'e', 's', '\n'};

TEST_F(Archives, OneImageConvertsAsTheImageUnderTheArchivesName) {
    Bytes image = startingImage(4096, 21);
    Bytes expected = converted(image);
    struct Case {
        const char* archive;
        ArchiveForm form;
        std::vector<Entry> entries;
        const char* output;
        const char* err;  // the entries skipped
    };
    const Case cases[] = {
        {"Pitfall (USA).zip", ArchiveForm::zip, {{"docs/", {}}, {"docs/notes.txt", notes}, {"pitfall.bin", image}},
         "Pitfall (USA).wav", "romsong: Pitfall (USA).zip: docs/notes.txt skipped: 11 bytes, not the size of an image\n"},
        {"Ms. Pac-Man.7z", ArchiveForm::sevenZip, {{"roms/mspac.a26", image}}, "Ms. Pac-Man.wav", ""},
        {"game.bin.gz", ArchiveForm::gzip, {{"data", image}}, "game.wav", ""},
    };
    for (const Case& c : cases) {
        writeArchive(path(c.archive), c.form, c.entries);
        RunResult result = run({"-d0", c.archive});
        EXPECT_EQ(result.status, 0) << c.archive << "\n" << result.out;
        EXPECT_EQ(result.out, "") << c.archive;
        EXPECT_EQ(result.err, c.err) << c.archive;
        EXPECT_EQ(readFile(c.output), expected) << c.archive;
    }
    // the device's letters apply as to the file: -ts takes the image, and -f2 draws it faster
    writeArchive(path("fast.zip"), ArchiveForm::zip, {{"fast.bin", image}});
    ASSERT_EQ(run({"-d0", "-ts", "-f2", "fast.zip"}).status, 0);
    EXPECT_EQ(readFile("fast.wav"), converted(image, {"-ts", "-f2"}));
}

TEST_F(Archives, SeveralImagesAreAGroupEachNamedAfterItsEntry) {
    Bytes a = startingImage(4096, 22), b = startingImage(2048, 23);
    writeArchive(path("pack.zip"), ArchiveForm::zip, {{"roms/a.bin", a}, {"notes.txt", notes}, {"b.bin", b}});
    RunResult result = run({"-d0", "--report", "r.json", "--playlist", "p.m3u", "pack.zip"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.err, "romsong: pack.zip: notes.txt skipped: 11 bytes, not the size of an image\n");
    EXPECT_EQ(readFile("a.wav"), converted(a));
    EXPECT_EQ(readFile("b.wav"), converted(b));
    Bytes playlist = readFile("p.m3u"), report = readFile("r.json");
    std::string list(playlist.begin(), playlist.end()), json(report.begin(), report.end());
    EXPECT_NE(list.find(",a (pack.zip)\na.wav\n"), std::string::npos) << list;
    EXPECT_NE(list.find(",b (pack.zip)\nb.wav\n"), std::string::npos) << list;
    for (const char* field : {"\"group\": \"pack.zip:roms/a.bin\"", "\"name\": \"pack.zip:roms/a.bin\"",
                              "\"archive\": \"pack.zip\"", "\"entry\": \"roms/a.bin\"", "\"entry\": \"b.bin\""}) {
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    }
    // one -o name for two groups is refused; a folder takes them both
    RunResult named = run({"-d0", "-oone.wav", "pack.zip"});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, "ERROR: pack.zip:roms/a.bin and pack.zip:b.bin would both write one.wav; nothing written\n");
    EXPECT_FALSE(exists("one.wav"));
    RunResult folder = run({"-oout/", "pack.zip"});
    ASSERT_EQ(folder.status, 0);
    EXPECT_EQ(folder.out.rfind("Converting 2 files for use with the Cuttle Cart:\n", 0), 0u) << folder.out;
    EXPECT_EQ(readFile("out/a.wav"), readFile("a.wav"));
    EXPECT_EQ(readFile("out/b.wav"), readFile("b.wav"));
    // a group text of the archive and an empty piece is the archive alone
    ASSERT_EQ(run({"-d0", "-oplus/", "pack.zip+"}).status, 0);
    EXPECT_EQ(readFile("plus/b.wav"), readFile("b.wav"));
}

// Five files or more are made only when the user says so, however few the arguments.
TEST_F(Archives, FiveImagesAskFirst) {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < 5; ++i) entries.push_back({"g" + std::to_string(i) + ".bin", startingImage(2048, 40 + i)});
    writeArchive(path("five.zip"), ArchiveForm::zip, entries);
    RunResult result = run({"-d0", "five.zip"}, "n\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Warning! 5 .wav files will be created, Continue? (Y/N)\n"
                          "romsong: 5 files are made after a y on the terminal; --yes makes them without asking\n");
    EXPECT_EQ(wavFiles(), std::vector<std::string>{});
    EXPECT_EQ(run({"-d0", "five.zip"}, "y\n").status, 0);
    EXPECT_EQ(wavFiles().size(), 5u);
}

TEST_F(Archives, RefusedWithAMessageAndNothingWritten) {
    Bytes image = startingImage(2048, 24);
    writeArchive(path("good.zip"), ArchiveForm::zip, {{"game.bin", image}});
    Bytes good = readFile("good.zip");
    Bytes cut = slice(good, 0, 60), flipped = good;
    flipped[60] ^= 0xFF;  // inside the entry's compressed data
    writeFile("cut.zip", cut);
    writeFile("flipped.zip", flipped);
    writeFile("plain.gz", image);
    writeArchive(path("notes.zip"), ArchiveForm::zip, {{"notes.txt", notes}});
    writeArchive(path("empty.7z"), ArchiveForm::sevenZip, {});
    writeArchive(path("big.zip"), ArchiveForm::zip, {{"big.bin", Bytes(3 << 19, 0)}});
    writeArchive(path("two.zip"), ArchiveForm::zip, {{"a.bin", image}, {"b.bin", image}});
    writeFile("c.bin", image);
    struct Case {
        const char* group;
        const char* out;  // what standard output begins with: the library's words for the damage follow
        const char* err;
    };
    const Case cases[] = {
        {"cut.zip", "ERROR: cut.zip is a damaged zip archive (", ""},
        {"flipped.zip", "ERROR: flipped.zip is a damaged zip archive (", ""},
        {"plain.gz", "ERROR: plain.gz is a damaged gzip file (not compressed data)\n", ""},
        {"notes.zip", "ERROR: notes.zip holds no image\n",
         "romsong: notes.zip: notes.txt skipped: 11 bytes, not the size of an image\n"},
        {"empty.7z", "ERROR: empty.7z holds no image\n", ""},
        {"big.zip", "ERROR: big.zip holds big.bin, over 1 MiB: no image is that large\n", ""},
        {"c.bin+two.zip", "ERROR: two.zip holds 2 images: in a group of several images an archive gives one\n", ""},
    };
    for (const Case& c : cases) {
        RunResult result = run({"-d0", c.group});
        EXPECT_EQ(result.status, 1) << c.group;
        EXPECT_EQ(result.out.rfind(c.out, 0), 0u) << c.group << "\n" << result.out;
        EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << c.group << "\n" << result.out;
        EXPECT_EQ(result.err, c.err) << c.group;
        EXPECT_EQ(wavFiles(), std::vector<std::string>{}) << c.group;
    }
}

}  // namespace
