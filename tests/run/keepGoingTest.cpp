// Whole collections: --keep-going past bad images, the playlist and the report, checked
// end to end on the real binary: the report against its schema, and its load starts against
// the stream and against where --verify finds each load.
#include "testSupport.h"

#include <cmath>

#include "image/archiveMaker.h"
#include "image/crc.h"

namespace {

namespace fs = std::filesystem;

// Runs the program in a scratch folder and reads its JSON reports back through python3, so the
// checks see what another program would see. RefusedRunFiles builds on it too.
class Collection : public ScratchTest {
protected:
    // The same size and seed give the same bytes again, which lets a test rebuild an image later
    // to see that the file was left alone.
    void image(const std::string& name, size_t size, uint32_t seed) { writeFile(name, startingImage(size, seed)); }
    std::string text(const std::string& name) const {
        Bytes bytes = readFile(name);
        return std::string(bytes.begin(), bytes.end());
    }
    // Runs a Python expression over the report `name` (as `r`); returns what it prints.
    std::string query(const std::string& name, const std::string& expression) const {
        // The shell holds the program in single quotes, so an expression must use double quotes
        // for its own strings. Python starts in the scratch folder and can open other files there
        // by their bare names.
        std::string command = "cd '" + dir.string() + "' && python3 -c 'import json; r = json.load(open(\"" + name +
                              "\")); print(" + expression + ")' > .query 2>&1";
        // Errors go to .query as well, so a Python traceback becomes the failure message. What is
        // returned ends in the newline print adds, and so must every expected text.
        EXPECT_EQ(std::system(command.c_str()), 0) << text(".query");
        return text(".query");
    }
    int schemaCheck(const std::string& name) const {
        std::string command = "python3 '" + std::string(SOURCE_DIR) + "/tests/run/checkSchema' '" + SOURCE_DIR +
                              "/doc/report.schema.json' '" + path(name).string() + "'";
        // The raw status of the command: callers take 0 as valid and anything else as a failure.
        return std::system(command.c_str());
    }
    // Files left anywhere below the folder whose names are hidden or temporary.
    std::vector<std::string> strayFiles() const {
        std::vector<std::string> stray;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            // The files the test harness and query() make are hidden too, and would otherwise
            // count as left by the program.
            bool harness = name == ".stdin" || name == ".stdout" || name == ".stderr" || name == ".query";
            // A name such as .x or a.wav.part is stray, a.wav is not. Folders are walked and
            // judged by the same rule.
            if (!harness && (name[0] == '.' || name.find(".part") != std::string::npos)) stray.push_back(name);
        }
        return stray;
    }
};

TEST_F(Collection, KeepGoingConvertsTheGoodAndReportsTheBad) {
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    fs::create_directories(path("roms/other"));
    fs::create_directories(path("wav/roms"));
    image("roms/a.bin", 2048, 1);
    image("roms/b.bin", 4096, 2);
    image("roms/short.bin", 100, 3);
    image("roms/c.bin", 2048, 4);
    image("roms/other/d.bin", 2048, 5);
    Bytes titled = startingImage(2048, 6);
    // Gives the image an identification CRC that has a title, so the playlist and the report have
    // one to show. The CRC of the whole file is another number, and both are checked below.
    forgeCrc(titled, 0x100, 0x266BD1B6);
    writeFile("roms/e.bin", titled);
    // Stands for the output of an earlier run; its group fails at the second image, and these
    // three bytes must survive that.
    writeFile("wav/roms/c.wav", hexBytes("01 02 03"));
    writeFile("wav/roms/other", hexBytes("04"));  // where d.wav's folder would be made
    // The order matters: the report's groups are picked by position below, 5 being b+e and 6 being
    // e alone. Failures stand between the good groups, so each good one shows that the run
    // recovered.
    RunResult result = run({"--keep-going", "--playlist", "wav/list.m3u", "--report=wav/report.json", "--yes", "-d0",
                            "-owav/", "roms/a.bin", "roms/missing.bin", "roms/short.bin", "roms/c.bin+roms/gone.bin",
                            "roms/other/d.bin", "roms/b.bin+roms/e.bin", "roms/e.bin"});
    EXPECT_EQ(result.status, 1);
    // A missing first image gives no Fname line, while roms/c has its line before gone.bin is
    // found missing: the images of a group are opened in turn. Seven groups make 3 converted and 4
    // failed.
    EXPECT_EQ(result.out, "Fname: roms/a Ext: \n"
                          "ERROR: unable to open .bin file roms/missing.bin\n"
                          "Fname: roms/short Ext: \n"
                          "Fname: roms/c Ext: \n"
                          "ERROR: unable to open .bin file roms/gone.bin\n"
                          "Fname: roms/other/d Ext: \n"
                          "ERROR: unable to create wavFile wav/roms/other/d.wav\n"
                          "Fname: roms/b Ext: \n"
                          "Fname: roms/e Ext: \n"
                          "3 converted, 0 skipped, 4 failed\n");
    EXPECT_EQ(result.err, "romsong: roms/missing.bin: No such file or directory\n"
                          "ERROR!  Source .bin file must be 2048, 4096, 6144, 8192, 8448, 12288, 16384, 32768, or 65536 bytes\n"
                          "romsong: roms/short.bin is 100 bytes, none of these sizes\n"
                          "romsong: roms/gone.bin: No such file or directory\n"
                          "romsong: wav/roms/other/d.wav: Not a directory\n");
    EXPECT_EQ(readFile("wav/roms/c.wav"), hexBytes("01 02 03")) << "a failed group leaves the old file as it was";
    EXPECT_FALSE(exists("wav/roms/short.wav"));
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});

    // a second run of the good groups alone writes the same files
    Bytes a = readFile("wav/roms/a.wav"), b = readFile("wav/roms/b.wav");
    ASSERT_EQ(run({"--yes", "-d0", "-owav/", "roms/a.bin", "roms/b.bin+roms/e.bin", "roms/e.bin"}).status, 0);
    EXPECT_EQ(readFile("wav/roms/a.wav"), a);
    EXPECT_EQ(readFile("wav/roms/b.wav"), b);
    // One byte is one sample at 44100 Hz after the 44-byte header, rounded to whole seconds:
    // 198450 to 242549 bytes of samples give the 5 that a.wav has.
    long bSeconds = std::lround(static_cast<double>(b.size() - 44) / 44100.0);
    long eSeconds = std::lround(static_cast<double>(readFile("wav/roms/e.wav").size() - 44) / 44100.0);
    // Paths are relative to the list's own folder, so wav/roms/a.wav is roms/a.wav. Failed groups
    // are left out. A group without a title goes by its file name, and b+e takes the title of its
    // second image, as the first has none.
    EXPECT_EQ(text("wav/list.m3u"), "#EXTM3U\n"
                                    "#EXTINF:5,a\nroms/a.wav\n"
                                    "#EXTINF:" + std::to_string(bSeconds) + ",Video Life (CommaVid)\nroms/b.wav\n"
                                    "#EXTINF:" + std::to_string(eSeconds) + ",Video Life (CommaVid)\nroms/e.wav\n");

    EXPECT_EQ(schemaCheck("wav/report.json"), 0);
    EXPECT_EQ(query("wav/report.json", "r[\"converted\"], r[\"skipped\"], r[\"failed\"]"), "3 0 4\n");
    // Every group is listed in the order given, a failed one with the output it would have had.
    // Its message joins what went to both streams with a newline; a converted group has null,
    // which Python prints as None.
    EXPECT_EQ(query("wav/report.json", "\"\\n\".join(\"%s %s %s\" % (g[\"output\"], g[\"status\"], g[\"message\"]) "
                                       "for g in r[\"groups\"])"),
              "wav/roms/a.wav converted None\n"
              "wav/roms/missing.wav failed ERROR: unable to open .bin file roms/missing.bin\n"
              "romsong: roms/missing.bin: No such file or directory\n"
              "wav/roms/short.wav failed ERROR!  Source .bin file must be 2048, 4096, 6144, 8192, 8448, 12288, "
              "16384, 32768, or 65536 bytes\n"
              "romsong: roms/short.bin is 100 bytes, none of these sizes\n"
              "wav/roms/c.wav failed ERROR: unable to open .bin file roms/gone.bin\n"
              "romsong: roms/gone.bin: No such file or directory\n"
              "wav/roms/other/d.wav failed ERROR: unable to create wavFile wav/roms/other/d.wav\n"
              "romsong: wav/roms/other/d.wav: Not a directory\n"
              "wav/roms/b.wav converted None\n"
              "wav/roms/e.wav converted None\n");
    char crcs[64];
    // Written as Python prints a list of strings, each CRC as eight lower-case digits with leading
    // zeros kept.
    std::snprintf(crcs, sizeof crcs, "['%08x', '266bd1b6']\n", fileCrc32(titled.data(), titled.size()));
    EXPECT_EQ(query("wav/report.json", "[r[\"groups\"][6][\"images\"][0][k] for k in (\"crc32\", \"identificationCrc\")]"),
              crcs);
    // Two images in one group keep their own facts. Pages are 256 bytes, so 4096 bytes send 16 and
    // 2048 send 8; 61440 is 0xF000.
    EXPECT_EQ(query("wav/report.json", "[(i[\"name\"], i[\"size\"], i[\"scheme\"], i[\"title\"], i[\"control\"], "
                                       "i[\"startAddress\"], i[\"pagesSent\"], i[\"blankPages\"]) "
                                       "for i in r[\"groups\"][5][\"images\"]]"),
              "[('roms/b.bin', 4096, '4K', None, 200, 61440, 16, 0), "
              "('roms/e.bin', 2048, 'CV', 'Video Life (CommaVid)', 234, 61440, 8, 0)]\n");
}

// A folder of zip files, as collections are kept: each good one converts, one of two
// images as two groups, and the report and the playlist name the archive and the entry.
TEST_F(Collection, KeepGoingThroughAFolderOfArchives) {
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    fs::create_directories(path("zips"));
    writeArchive(path("zips/Adventure.zip"), ArchiveForm::zip, {{"adventure.bin", startingImage(4096, 31)}});
    // 3 << 19 is 1572864 bytes, one and a half MiB, over the limit of 1 MiB for an entry.
    writeArchive(path("zips/big.zip"), ArchiveForm::zip, {{"big.bin", Bytes(3 << 19, 0)}});
    writeArchive(path("zips/pack.zip"), ArchiveForm::zip,
                 {{"a.bin", startingImage(2048, 32)}, {"b.bin", startingImage(2048, 33)}});
    // Three bytes are no image size, so the entry is skipped with a note on standard error, and
    // the archive, left with nothing, fails.
    writeArchive(path("zips/text.zip"), ArchiveForm::zip, {{"notes.txt", hexBytes("41 42 0a")}});
    RunResult result = run({"--keep-going", "--yes", "--report", "r.json", "--playlist", "p.m3u", "-d0",
                            "zips/Adventure.zip", "zips/big.zip", "zips/pack.zip", "zips/text.zip"});
    EXPECT_EQ(result.status, 1);
    // An archive of one image gives its own name to the output, hence the capital in Adventure
    // though the entry is adventure.bin. With two images each output takes its entry's name. Four
    // arguments become five groups.
    EXPECT_EQ(result.out, "Fname: zips/Adventure Ext: \n"
                          "ERROR: zips/big.zip holds big.bin, over 1 MiB: no image is that large\n"
                          "Fname: zips/a Ext: \n"
                          "Fname: zips/b Ext: \n"
                          "ERROR: zips/text.zip holds no image\n"
                          "3 converted, 0 skipped, 2 failed\n");
    EXPECT_EQ(result.err, "romsong: zips/text.zip: notes.txt skipped: 3 bytes, not the size of an image\n");
    for (const char* made : {"zips/Adventure.wav", "zips/a.wav", "zips/b.wav"}) EXPECT_TRUE(exists(made)) << made;
    EXPECT_FALSE(exists("zips/big.wav"));
    EXPECT_EQ(schemaCheck("r.json"), 0);
    // An archive that fails has no images in the report but still a group, with the output named
    // after the archive.
    EXPECT_EQ(query("r.json", "\"\\n\".join(\"%s %s %s %s\" % (g[\"group\"], g[\"output\"], g[\"status\"], "
                              "[(i[\"name\"], i[\"archive\"], i[\"entry\"]) for i in g[\"images\"]]) for g in r[\"groups\"])"),
              "zips/Adventure.zip zips/Adventure.wav converted "
              "[('zips/Adventure.zip:adventure.bin', 'zips/Adventure.zip', 'adventure.bin')]\n"
              "zips/big.zip zips/big.wav failed []\n"
              "zips/pack.zip:a.bin zips/a.wav converted [('zips/pack.zip:a.bin', 'zips/pack.zip', 'a.bin')]\n"
              "zips/pack.zip:b.bin zips/b.wav converted [('zips/pack.zip:b.bin', 'zips/pack.zip', 'b.bin')]\n"
              "zips/text.zip zips/text.wav failed []\n");
    std::string list = text("p.m3u");
    // Each text starts at the comma after the play time, so the check does not depend on the
    // seconds.
    for (const char* entry : {",Adventure\nzips/Adventure.wav\n", ",a (pack.zip)\nzips/a.wav\n", ",b (pack.zip)\nzips/b.wav\n"}) {
        EXPECT_NE(list.find(entry), std::string::npos) << entry << "\n" << list;
    }
}

TEST_F(Collection, SkippedGroupsDoNotFailTheRun) {
    image("a.bin", 2048, 7);
    image("c.bin", 8192, 8);
    // With -ts the 8192-byte image does not fit and is skipped. A skipped group has its own count,
    // and the run still ends with 0.
    RunResult result = run({"--keep-going", "--report", "r.json", "-d0", "-ts", "a.bin", "c.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Fname: a Ext: \nInvalid file size for Supercharger, skipping\n1 converted, 1 skipped, 0 failed\n");
    // The second group is the skipped one: it has a message like a failed group, and no play time.
    EXPECT_EQ(query("r.json", "[(g[\"status\"], g[\"message\"], g[\"seconds\"]) for g in r[\"groups\"]][1]"),
              "('skipped', 'Invalid file size for Supercharger, skipping', None)\n");
}

TEST_F(Collection, WithoutKeepGoingTheFirstFailureEndsTheRunAndNothingIsReported) {
    image("a.bin", 2048, 9);
    image("b.bin", 2048, 10);
    RunResult result = run({"--report", "r.json", "--playlist", "p.m3u", "-d0", "a.bin", "missing.bin", "b.bin"});
    EXPECT_EQ(result.status, 1);
    // The output ends at missing.bin with no line for b.bin: the run stopped there. Neither file
    // is written, although a.bin was already converted.
    EXPECT_EQ(result.out, "Fname: a Ext: \nERROR: unable to open .bin file missing.bin\n");
    EXPECT_FALSE(exists("r.json"));
    EXPECT_FALSE(exists("p.m3u"));
}

TEST_F(Collection, ReportThatCannotBeWrittenFailsTheRun) {
    image("a.bin", 2048, 15);
    // Two different failures: here the folder is missing and the file cannot be made, while
    // /dev/full below opens but refuses every write. The messages say create and write
    // accordingly.
    RunResult result = run({"--keep-going", "-d0", "--report", "nowhere/r.json", "a.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: unable to create nowhere/r.json\n");
    EXPECT_EQ(result.err, "romsong: nowhere/r.json: No such file or directory\n");
    result = run({"-d0", "--playlist", "/dev/full", "a.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: unable to write /dev/full\n");
    EXPECT_EQ(strayFiles(), std::vector<std::string>{});
}

// Where each load's header tone begins, in seconds, worked out from the raw stream: the
// clearing tone's samples, then each stream byte as its eight bit waveforms.
std::vector<double> loadStartsOf(const Bytes& raw, const std::vector<int>& pages, int zeroLen, int oneLen) {
    const size_t clearing = 4386;
    Bytes stream = streamOf(raw, clearing);
    // The first load's tone length serves for all of them. Taking it off the end of a run of 0x55
    // leaves the gap tone in front of the load, if there is one.
    size_t headerTone = parseLoads(stream, pages)[0].headerTone;
    std::vector<double> starts;
    size_t at = 0;
    uint64_t samples = clearing;
    // Kept from one load to the next, so that each byte is added once. The count stops where a
    // header tone begins, and that tone is added on the way to the next load.
    size_t counted = 0;  // stream bytes in `samples`
    for (int pagesOfLoad : pages) {
        while (at < stream.size() && stream[at] == 0x55) ++at;  // the gap tone before and the header tone
        for (; counted < at - headerTone; ++counted) {
            int ones = __builtin_popcount(stream[counted]);
            // A byte lasts as long as its bits: 0x55 has four ones and four zeros, so with lengths
            // 6 and 10 it takes 4 * 10 + 4 * 6 = 64 samples.
            samples += static_cast<uint64_t>(ones * oneLen + (8 - ones) * zeroLen);
        }
        starts.push_back(static_cast<double>(samples) / 44100);
        // Steps from the first byte after the tone to the end of the load: 9 + 258 * 8 = 2073
        // bytes for 8 pages, 4137 for 16. A wrong page count would leave the next search for a
        // tone in the middle of data.
        at += 9 + 258 * static_cast<size_t>(pagesOfLoad);
    }
    return starts;
}

TEST_F(Collection, LoadStartsAreWhereTheStreamPutsThem) {
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    image("a.bin", 2048, 10);
    image("b.bin", 4096, 11);
    image("c.bin", 2048, 12);
    // Run without -d0, because the next check needs the console's line of bit lengths.
    RunResult raw = run({"--report", "raw.json", "-r", "-oraw.out", "a.bin+b.bin+c.bin"});
    ASSERT_EQ(raw.status, 0);
    // The sums below are worked out with 6 and 10 samples a bit; if the default lengths change,
    // the test stops here and not at a puzzling difference in times.
    ASSERT_NE(raw.out.find("lengths = (6/10)"), std::string::npos) << raw.out;
    // The page counts are the image sizes over 256: 2048 gives 8 and 4096 gives 16.
    std::vector<double> expected = loadStartsOf(readFile("raw.out"), {8, 16, 8}, 6, 10);
    ASSERT_EQ(expected.size(), 3u);
    std::string starts = "[i[\"loadStartSeconds\"] for i in r[\"groups\"][0][\"images\"]]";
    char wanted[128];
    std::snprintf(wanted, sizeof wanted, "[%.6f, %.6f, %.6f]\n", expected[0], expected[1], expected[2]);
    EXPECT_EQ(query("raw.json", starts), wanted);

    // the WAV of the same options has its loads at the same times, and its play time is its length
    ASSERT_EQ(run({"--report", "wav.json", "-d0", "-owav.wav", "a.bin+b.bin+c.bin"}).status, 0);
    EXPECT_EQ(query("wav.json", starts), wanted);
    Bytes wav = readFile("wav.wav");
    char seconds[32];
    // The length in seconds is the number of samples, one byte each, over 44100. The raw stream's
    // report must give the same time.
    std::snprintf(seconds, sizeof seconds, "%.6f\n", static_cast<double>(wav.size() - 44) / 44100.0);
    EXPECT_EQ(query("wav.json", "\"%.6f\" % r[\"groups\"][0][\"seconds\"]"), seconds);
    EXPECT_EQ(query("raw.json", "\"%.6f\" % r[\"groups\"][0][\"seconds\"]"), seconds);

    // the verifier finds each load's sync byte one header tone (0x55 bytes of 4 zero and 4
    // one bits) after the start the report gives
    RunResult verify = run({"--verify", "--json", "wav.wav"});
    ASSERT_EQ(verify.status, 0) << verify.out;
    // Saved in the scratch folder so that the query on wav.json can open it beside the report.
    writeFile("verify.json", Bytes(verify.out.begin(), verify.out.end()));
    size_t headerTone = parseLoads(streamOf(readFile("raw.out")), {8, 16, 8})[0].headerTone;
    // Each tone byte is 4 * (6 + 10) = 64 samples, about 1.45 ms.
    std::string tone = std::to_string(static_cast<double>(headerTone * 4 * (6 + 10)) / 44100);
    // Loads and images are paired in order, and three results show that neither list is shorter
    // than three. The tolerance of 1 ms is about 44 samples, less than one tone byte, so a start
    // that is one byte off fails.
    EXPECT_EQ(query("wav.json", "[abs(v[\"syncAt\"][\"seconds\"] - i[\"loadStartSeconds\"] - " + tone +
                                ") < 0.001 for v, i in zip(json.load(open(\"verify.json\"))[\"files\"][0][\"loads\"], "
                                "r[\"groups\"][0][\"images\"])]"),
              "[True, True, True]\n");
}

TEST_F(Collection, ReportOnStandardOutputMovesTheConsole) {
    image("a.bin", 2048, 13);
    // Run without -d0, so there is console text to move: it must begin standard error, and
    // standard output must parse as JSON with nothing around it.
    RunResult result = run({"--report", "-", "a.bin"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.err.rfind("Converting 1 file", 0), 0u) << result.err;
    writeFile("out.json", Bytes(result.out.begin(), result.out.end()));
    EXPECT_EQ(schemaCheck("out.json"), 0) << result.out;
}

struct Refused {
    std::vector<std::string> args;
    std::string said;  // on either stream
};
// GoogleTest finds this by the type's namespace and uses it to show a failing case by its message.
void PrintTo(const Refused& c, std::ostream* out) { *out << c.said; }

class RefusedRunFiles : public Collection, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedRunFiles, EndTheRunBeforeAnythingIsWritten) {
    image("a.bin", 2048, 14);
    std::vector<std::string> args = GetParam().args;
    // The image comes last, so the rows hold only options, and the row with --report a.bin names
    // the very file that is the input.
    args.push_back("a.bin");
    RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    // The two streams are joined, so the message may be on either, but nothing else may be on
    // them.
    EXPECT_EQ(result.out + result.err, GetParam().said);
    EXPECT_FALSE(exists("a.wav"));
    // Built again from the same seed: a report written over its own input would show here.
    EXPECT_EQ(readFile("a.bin"), startingImage(2048, 14));
}

// Names are compared as files and not as spelled: ./a.wav is the a.wav that a.bin converts to. A
// report may go to standard output, but not together with the audio, and a playlist may not go
// there at all.
INSTANTIATE_TEST_SUITE_P(Collection, RefusedRunFiles, ::testing::Values(
    Refused{{"--report="}, "ERROR: --report needs a value\n"},
    Refused{{"--playlist=-"}, "ERROR: --playlist needs a file name, not -\n"},
    Refused{{"-d0", "--report", "a.bin"}, "ERROR: --report a.bin is also a file of this run; nothing written\n"},
    Refused{{"-d0", "--playlist", "./a.wav"}, "ERROR: --playlist ./a.wav is also a file of this run; nothing written\n"},
    Refused{{"-d0", "--playlist", "x", "--report", "x"}, "ERROR: --report and --playlist both name x; nothing written\n"},
    Refused{{"-d0", "--report", "-", "-o-"}, "ERROR: --report - needs standard output, which the audio takes; nothing written\n"}));

}  // namespace
