// The run owns its output: a conversion held in memory, done twice in one process (as the
// web page does), gives the bytes the program writes into the file, both times.
#include "testSupport.h"

#include "console/console.h"
#include "options/parseOptions.h"
#include "run/run.h"

namespace {

class InMemory : public ScratchTest, public ::testing::WithParamInterface<const char*> {};

// The conversion of the options `words` and the group `group`, in memory.
Bytes convertInMemory(const std::string& words, const std::string& group) {
    std::vector<std::string> args{"romsong"};
    std::istringstream in(words);
    for (std::string word; in >> word;) args.push_back(word);
    args.push_back(group);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    std::FILE* quiet = std::tmpfile();
    setConsoleStreams(quiet, quiet);
    Bytes memory;
    int status = convertGroups(parseOptions(static_cast<int>(argv.size()), argv.data()), &memory);
    setConsoleStreams(stdout, stderr);
    std::fclose(quiet);
    EXPECT_EQ(status, 0) << words;
    return memory;
}

TEST_P(InMemory, TwiceInOneProcessGivesTheFileBytes) {
    writeFile("a.bin", startingImage(4096, 11));
    writeFile("b.bin", startingImage(2048, 12));
    std::string words = GetParam();
    ASSERT_EQ(runWords(words + " -oout.wav a.bin+b.bin").status, 0);
    Bytes file = readFile("out.wav");
    std::string group = path("a.bin").string() + "+" + path("b.bin").string();
    Bytes first = convertInMemory(words, group);
    Bytes second = convertInMemory(words, group);
    EXPECT_EQ(first.size(), file.size());
    EXPECT_TRUE(first == file) << "the first conversion in memory differs from the file";
    EXPECT_TRUE(second == file) << "the second conversion in memory differs from the file";
}

INSTANTIATE_TEST_SUITE_P(Run, InMemory,
                         ::testing::Values("-d0", "-d0 -f4 -k -v7", "-d0 -r", "-d3 -f0",
                                           "-d0 --stereo=opposite --format s16 --rate 48000"));

}  // namespace
