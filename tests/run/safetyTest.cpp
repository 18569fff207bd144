// Nothing lost, by any path: each case runs a command line in a scratch folder holding
// a.bin (2K), b.bin (4K), c.bin (8K), m.bin (64K), ref.wav (a.bin converted) and y.bin (a
// copy of a.bin), then checks the status, a message and what each file holds afterwards.
#include "testSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;

struct Expected {
    std::string file;
    std::string holds;  // "none": absent; "=NAME": the bytes NAME held before the run; "wav": a finished WAV
};

struct SafetyCase {
    const char* what;
    std::string command;  // shell text; $R is the program
    int status;
    std::string message;  // found in what the command printed, both streams
    std::vector<Expected> files;
};

void PrintTo(const SafetyCase& c, std::ostream* out) { *out << c.what; }

class Safety : public ScratchTest, public ::testing::WithParamInterface<SafetyCase> {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(2048, 1));
        writeFile("y.bin", readFile("a.bin"));
        writeFile("b.bin", startingImage(4096, 2));
        writeFile("c.bin", randomImage(8192, 3));
        writeFile("m.bin", randomImage(65536, 4));
        ASSERT_EQ(run({"-d0", "-oref.wav", "a.bin"}).status, 0);
    }
    // Runs shell text in the scratch folder; returns its status and what it printed.
    int shell(const std::string& text, std::string& printed) {
        std::string command = "cd '" + dir.string() + "' && R='" + ROMSONG_BINARY + "' && (" + text + ") >.printed 2>&1 </dev/null";
        int status = std::system(command.c_str());
        Bytes bytes = readFile(".printed");
        printed.assign(bytes.begin(), bytes.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

bool isFinishedWav(const Bytes& wav) {
    return wav.size() >= 44 && slice(wav, 0, 4) == hexBytes("52 49 46 46") && le32(wav, 40) == wav.size() - 44 &&
           le32(wav, 4) == wav.size() - 8;
}

TEST_P(Safety, LeavesEveryFileAsItWasOrAsAsked) {
    const SafetyCase& c = GetParam();
    std::map<std::string, Bytes> before;
    for (const auto& entry : fs::directory_iterator(dir)) before[entry.path().filename().string()] = readFile(entry.path().filename().string());
    std::string printed;
    EXPECT_EQ(shell(c.command, printed), c.status) << printed;
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    for (const Expected& e : c.files) {
        if (e.holds == "none") {
            EXPECT_FALSE(exists(e.file)) << e.file;
        } else if (e.holds == "wav") {
            EXPECT_TRUE(isFinishedWav(readFile(e.file))) << e.file;
        } else {
            EXPECT_EQ(readFile(e.file), before[e.holds.substr(1)]) << e.file << " should hold " << e.holds.substr(1);
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.rfind(".romsong-", 0) == 0 || entry.path().extension() == ".part") << "left behind: " << name;
    }
}

const std::string longName = std::string(251, 'n');

INSTANTIATE_TEST_SUITE_P(Run, Safety, ::testing::Values(
    SafetyCase{"closed standard output", "$R -d0 a.bin >&-", 0, "", {{"a.wav", "=ref.wav"}}},
    SafetyCase{"closed standard streams, console text", "$R a.bin >&- 2>&- <&-", 0, "", {{"a.wav", "=ref.wav"}}},
    SafetyCase{"-o/dev/stdout into a file", "$R -o/dev/stdout a.bin > out.wav", 0, "a.bin -> /dev/stdout",
               {{"out.wav", "=ref.wav"}}},
    SafetyCase{"-o/dev/stdout appended to a log", "echo log > log && $R -d0 -o/dev/stdout a.bin >> log && "
               "tail -c +5 log > tail.wav && head -c 4 log | grep -q log", 0, "", {{"tail.wav", "=ref.wav"}}},
    SafetyCase{"-o naming the file standard output is", "$R -d0 -oout.wav a.bin 1<>out.wav", 0, "", {{"out.wav", "=ref.wav"}}},
    SafetyCase{"standard output that is an image", "$R -o- y.bin 1<>y.bin", 1,
               "ERROR: output file (standard output) is also an image of this run; nothing written", {{"y.bin", "=y.bin"}}},
    SafetyCase{"two groups, names that differ before the last dot", "cp a.bin 'Game v1.1.bin' && cp b.bin 'Game v1.2.bin' && "
               "$R -d0 'Game v1.1.bin' 'Game v1.2.bin'", 0, "",
               {{"Game v1.1.wav", "=ref.wav"}, {"Game v1.2.wav", "wav"}, {"Game v1.wav", "none"}}},
    SafetyCase{"two groups, one name by their extensions", "cp a.bin a.rom && $R -d0 a.bin a.rom", 1,
               "ERROR: a.bin and a.rom would both write a.wav; nothing written", {{"a.wav", "none"}}},
    SafetyCase{"a group and a multiload group of the same image", "$R -d0 a.bin a.bin+b.bin", 1,
               "ERROR: a.bin and a.bin+b.bin would both write a.wav; nothing written", {{"a.wav", "none"}}},
    SafetyCase{"two groups, one file by two paths", "mkdir out && $R -d0 -oout/ a.bin ./a.bin", 1,
               "ERROR: a.bin and ./a.bin would both write out/a.wav; nothing written", {{"out/a.wav", "none"}}},
    SafetyCase{"half a multiload for the Supercharger", "cp ref.wav a.wav && $R -d0 -ts a.bin+c.bin", 0,
               "Invalid file size for Supercharger, skipping", {{"a.wav", "=ref.wav"}}},
    SafetyCase{"a regular file under /dev/shm keeps its bytes after a failed run",
               "test -d /dev/shm && f=/dev/shm/romsong-safety-$$.wav && cp ref.wav $f && "
               "{ $R -d0 -o$f a.bin+missing.bin; s=$?; cmp -s ref.wav $f; c=$?; rm -f $f; test $s = 1 && test $c = 0; }", 0,
               "ERROR: unable to open .bin file missing.bin", {}},
    SafetyCase{"a broken console pipe", "{ $R m.bin+m.bin+m.bin+m.bin+m.bin+m.bin+m.bin+m.bin; echo $? > status; } | "
               "head -c 10 >/dev/null; exit $(cat status)", 1, "", {{"m.wav", "none"}}},
    SafetyCase{"the file size limit", "ulimit -f 100 && $R -d0 m.bin", 1,
               "ERROR: unable to write wavFile m.wav", {{"m.wav", "none"}}},
    SafetyCase{"the file size limit gives the system's reason", "ulimit -f 100 && $R -d0 m.bin", 1,
               "romsong: m.wav: File too large", {}},
    SafetyCase{"an output name of 255 characters", "$R -d0 -o" + longName + ".wav a.bin", 0, "",
               {{longName + ".wav", "=ref.wav"}}},
    SafetyCase{"-o takes the whole name, blanks included", "$R -d0 '-omy song.wav' a.bin", 0, "",
               {{"my song.wav", "=ref.wav"}, {"my", "none"}}},
    SafetyCase{"-o takes the whole name, a line end included", "$R -d0 '-oa\nb.wav' a.bin", 0, "",
               {{"a\nb.wav", "=ref.wav"}, {"a", "none"}}},
    SafetyCase{"a folder prefix holds its files", "mkdir -p sub out && cp a.bin b.bin sub/ && cd sub && "
               "$R -d0 -o../out/ ../a.bin ./b.bin", 0, "", {{"out/a.wav", "=ref.wav"}, {"out/b.wav", "wav"}}},
    SafetyCase{"an empty group", "$R -d0 ''", 1, "ERROR: load group '' names no image", {}},
    SafetyCase{"a group of only '+'", "$R -d0 a.bin +", 1, "ERROR: load group '+' names no image", {{"a.wav", "none"}}},
    SafetyCase{"the reason a create failed", "$R -d0 -onodir/x.wav a.bin", 1,
               "romsong: nodir/x.wav: No such file or directory", {}},
    SafetyCase{"help that could not be written", "$R --help >/dev/full", 1, "", {}},
    SafetyCase{"a version that could not be written", "$R --version >/dev/full", 1, "", {}},
    SafetyCase{"a replaced file keeps its mode", "cp ref.wav a.wav && chmod 640 a.wav && $R -d0 -r a.bin && "
               "test \"$(stat -c %a a.wav)\" = 640", 0, "", {}}));

TEST_F(Safety, OutputThatIsAnImageThroughABindMount) {
    std::string printed;
    if (shell("mkdir src mnt && cp a.bin src/y.bin && mount --bind src mnt", printed) != 0) {
        GTEST_SKIP() << "this machine does not let the test bind-mount a folder: " << printed;
    }
    int status = shell("$R -d0 -omnt/y.bin src/y.bin", printed);
    shell("umount mnt", printed);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile("src/y.bin"), readFile("a.bin"));
}

// Any signal that ends a run ends it as that signal would, and leaves no file behind.
class EndingSignal : public ScratchTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndingSignal, LeavesNoFile) {
    writeFile("m.bin", randomImage(65536, 3));
    std::string group = "m.bin";
    for (int i = 1; i < 16; ++i) group += "+m.bin";
    // At -d3 every page sent prints a line: sixteen 64K images print about 225 kB, far more
    // than a pipe holds, so a run whose console nobody reads stops inside its file. The
    // console's first block arrives only once the pages are being written.
    int console[2];
    ASSERT_EQ(pipe(console), 0);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) == 0 && dup2(console[1], 1) == 1) {
            close(console[0]);
            execl(ROMSONG_BINARY, "romsong", "-d3", "-ob.wav", group.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    close(console[1]);
    char block[4096];
    ssize_t got = read(console[0], block, sizeof block);
    EXPECT_GT(got, 0);
    EXPECT_NE(std::string(block, got > 0 ? static_cast<size_t>(got) : 0).find(" -> b.wav"), std::string::npos);
    kill(child, GetParam());
    int status = 0;
    waitpid(child, &status, 0);
    close(console[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "m.bin" || name[0] == '.') << "left behind: " << name;
        EXPECT_NE(entry.path().extension(), ".part") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Run, EndingSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                                               SIGALRM, SIGXCPU, SIGVTALRM));

}  // namespace
