// The run owns its output: a conversion held in memory, done twice in one process (as the
// web page does), gives the bytes the program writes into the file, both times, and the
// report it writes with --report, without writing either file.
#include "testSupport.h"

#include "console/console.h"
#include "options/parseOptions.h"
#include "run/run.h"

namespace {

class InMemory : public ScratchTest, public ::testing::WithParamInterface<const char*> {};

// The conversion of the options `words` and the group `group`, in memory, which ends with
// `status`.
RunMemory convertInMemory(const std::string& words, const std::string& group, int status = 0) {
    std::vector<std::string> args{"romsong"};
    std::istringstream in(words);
    for (std::string word; in >> word;) args.push_back(word);
    args.push_back(group);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    std::FILE* quiet = std::tmpfile();
    setConsoleStreams(quiet, quiet);
    RunMemory memory;
    int ended = convertGroups(parseOptions(static_cast<int>(argv.size()), argv.data()), &memory);
    setConsoleStreams(stdout, stderr);
    std::fclose(quiet);
    EXPECT_EQ(ended, status) << words;
    return memory;
}

TEST_P(InMemory, TwiceInOneProcessGivesTheFileBytes) {
    writeFile("a.bin", startingImage(4096, 11));
    writeFile("b.bin", startingImage(2048, 12));
    std::string words = GetParam();
    ASSERT_EQ(runWords(words + " -oout.wav a.bin+b.bin").status, 0);
    Bytes file = readFile("out.wav");
    std::string group = path("a.bin").string() + "+" + path("b.bin").string();
    Bytes first = convertInMemory(words, group).audio;
    Bytes second = convertInMemory(words, group).audio;
    EXPECT_EQ(first.size(), file.size());
    EXPECT_TRUE(first == file) << "the first conversion in memory differs from the file";
    EXPECT_TRUE(second == file) << "the second conversion in memory differs from the file";
}

// The page reads the report from memory: the same text as the file, for a group that
// converts and one that fails under --keep-going, and no file of either name is written.
TEST_P(InMemory, HoldsTheReportTheFileWouldHold) {
    writeFile("a.bin", startingImage(4096, 11));
    writeFile("odd.bin", randomImage(3000, 12));
    std::string words = GetParam();
    std::string report = path("r.json").string();
    std::string groups = path("a.bin").string() + " " + path("odd.bin").string();
    ASSERT_EQ(runWords(words + " --keep-going --report " + report + " " + groups).status, 1);
    Bytes file = readFile("r.json");
    std::filesystem::remove(path("r.json"));
    std::filesystem::remove(path("a.wav"));
    RunMemory memory = convertInMemory(words + " --keep-going --report " + report + " " + path("a.bin").string(), path("odd.bin").string(), 1);
    EXPECT_EQ(memory.report, std::string(file.begin(), file.end()));
    EXPECT_FALSE(exists("r.json")) << "the report held in memory was written too";
    EXPECT_FALSE(exists("a.wav")) << "the audio held in memory was written too";
}

INSTANTIATE_TEST_SUITE_P(Run, InMemory,
                         ::testing::Values("-d0", "-d0 -f4 -k -v7", "-d0 -r", "-d3 -f0",
                                           "-d0 --stereo=opposite --format s16 --rate 48000"));

}  // namespace
