// What users of command-line tools expect at the program's edges: --help, --version,
// --yes, output to a pipe, and the install.
#include "testSupport.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Each test starts with one 4096-byte image, a.bin. shell() is for what needs a real command line:
// redirection, pipes, closed input.
class User : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(4096, 1));
    }
    // Returns the exit status and the printed text joined by a colon, so one comparison checks
    // both; "0:" is success with nothing printed. The redirection at the end binds to the last
    // command alone: in a pipeline or an && chain, what earlier commands print is not in the
    // result.
    std::string shell(const std::string& command) {
        std::string full = "cd '" + dir.string() + "' && " + command + " > shell.txt 2>&1";
        int status = std::system(full.c_str());
        Bytes out = readFile("shell.txt");
        return std::to_string(WEXITSTATUS(status)) + ":" + std::string(out.begin(), out.end());
    }
    const std::string romsong = std::string("'") + ROMSONG_BINARY + "'";
};

TEST_F(User, HelpAndVersion) {
    RunResult usage = run({});
    RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage.out, 0), 0u) << "the help begins with the usage text";
    EXPECT_NE(help.out.find("     --yes    = Create five or more files without asking\n"), std::string::npos);
    EXPECT_NE(help.out.find("     -o-      = Write the one load group's file to standard output\n"), std::string::npos);
    // it fits 80 columns, and writes -o as it is taken: its name joined to the letter
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_FALSE(std::regex_search(line, std::regex("-o [A-Za-z]"))) << line;
    }
    RunResult version = run({"-k", "--version", "a.bin"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "romsong 4.0\n");
    EXPECT_FALSE(exists("a.wav"));
    // after the first group a long option ends the run before a group is converted
    RunResult late = run({"-d0", "a.bin", "--help"});
    EXPECT_EQ(late.status, 1);
    EXPECT_EQ(late.out, "ERROR: option --help comes after the first image: options go before the images; nothing written\n");
    EXPECT_FALSE(exists("a.wav"));
}

TEST_F(User, YesAnswersTheQuestionForScripts) {
    std::vector<std::string> args = {"--yes", "-d0"};
    for (int i = 0; i < 6; ++i) {
        writeFile("g" + std::to_string(i) + ".bin", readFile("a.bin"));
        args.push_back("g" + std::to_string(i) + ".bin");
    }
    RunResult result = run(args);  // standard input is empty
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(exists("g5.wav"));
    // and with standard input closed altogether
    EXPECT_EQ(shell(romsong + " --yes -d0 g0.bin g1.bin g2.bin g3.bin g4.bin <&-"), "0:" + std::string(
        "Fname: g0 Ext: \nFname: g1 Ext: \nFname: g2 Ext: \nFname: g3 Ext: \nFname: g4 Ext: \n"));
    EXPECT_EQ(shell(romsong + " -d0 g0.bin g1.bin g2.bin g3.bin g4.bin <&-"),
              "1:Warning! 5 .wav files will be created, Continue? (Y/N)\n"
              "romsong: 5 files are made after a y on the terminal; --yes makes them without asking\n");
}

TEST_F(User, PipedOutputEqualsTheFile) {
    for (std::string options : {"", "-k -f0 -p", "-r", "-v3 -02 -180"}) {
        ASSERT_EQ(shell(romsong + " -d0 " + options + " a.bin+a.bin"), "0:");
        Bytes file = readFile("a.wav");
        // cat makes standard output a pipe, where a writer cannot seek back to fill in the
        // header's sizes. The pipeline's status is cat's, so the byte comparison is what judges
        // romsong.
        std::string piped = "cd '" + dir.string() + "' && " + romsong + " -d0 " + options + " -o- a.bin+a.bin | cat > piped.wav";
        ASSERT_EQ(std::system(piped.c_str()), 0);
        EXPECT_EQ(readFile("piped.wav"), file) << options;
    }
}

// "--" ends the options, and the image "-" is standard input, a file or a pipe, read once
// whatever the passes over it: the bytes are those of the file's run.
TEST_F(User, DoubleDashAndStandardInput) {
    writeFile("-f4", readFile("a.bin"));
    ASSERT_EQ(shell(romsong + " -d0 -oref.wav a.bin+a.bin"), "0:");
    Bytes file = readFile("ref.wav");
    EXPECT_EQ(shell(romsong + " -d0 -- -f4+a.bin"), "0:");
    EXPECT_EQ(readFile("-f4.wav"), file);
    for (std::string command : {"cat a.bin | $R -ox.wav -- -+a.bin", "$R -ox.wav a.bin+- < a.bin", "$R -ox.wav -- -+a.bin < a.bin",
                                "(cat a.bin | $R -o- -- -+a.bin | cat > x.wav)", "$R -ox.wav /dev/stdin+a.bin < a.bin"}) {
        std::filesystem::remove(path("x.wav"));
        command.replace(command.find("$R"), 2, romsong + " -d0");
        EXPECT_EQ(shell(command), "0:") << command;
        EXPECT_EQ(readFile("x.wav"), file) << command;
    }
    EXPECT_EQ(shell("head -c 100 a.bin | " + romsong + " -d0 -ox.wav -- -"), "1:"
              "ERROR!  Source .bin file must be 2048, 4096, 6144, 8192, 8448, 12288, 16384, 32768, or 65536 bytes\n"
              "romsong: - is 100 bytes, none of these sizes\n");
    // the Supercharger's size gate sees standard input's length as a file's
    EXPECT_EQ(shell("head -c 100 a.bin | " + romsong + " -ts -d0 -ox.wav -- -"), "0:"
              "Invalid file size for Supercharger, skipping\n"
              "romsong: - is 100 bytes; the Supercharger takes 2048, 4096, 6144, 8448 or 32767 bytes\n");
    // and --verify takes what follows "--" as recordings
    EXPECT_EQ(shell(romsong + " --verify -d0 -- -f4.wav"), "0:-f4.wav: verified (2 loads, 32 pages, margin 99 %)\n");
}

// With several groups -o is a prefix; one that ends like an audio file's name is told of,
// and the run goes on as asked.
TEST_F(User, APrefixLikeAFileNameIsToldOf) {
    writeFile("b.bin", readFile("a.bin"));
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-ox.wav", "a.bin", "b.bin"}, "romsong: -ox.wav is a prefix for 2 groups: did you mean -ox/ or one group?\n"},
        {{"-oout/x.FLAC", "a.bin", "b.bin"},
         "romsong: -oout/x.FLAC is a prefix for 2 groups: did you mean -oout/x/ or one group?\n"},
        {{"-ox-", "a.bin", "b.bin"}, ""},
        {{"-ox.wav", "a.bin"}, ""},
    };
    std::filesystem::create_directory(path("out"));
    for (const auto& [args, err] : cases) {
        std::vector<std::string> quiet = {"-d0"};
        quiet.insert(quiet.end(), args.begin(), args.end());
        RunResult result = run(quiet);
        EXPECT_EQ(result.status, 0) << args[0];
        EXPECT_EQ(result.err, err) << args[0];
    }
    EXPECT_TRUE(exists("x.wava.wav"));
    EXPECT_TRUE(exists("out/x.FLACb.wav"));
}

TEST_F(User, PipedConsoleGoesToStandardError) {
    std::string command = "cd '" + dir.string() + "' && " + romsong + " -c1f -o- a.bin 2>err.txt | cat > piped.wav";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Bytes err = readFile("err.txt");
    std::string console(err.begin(), err.end());
    EXPECT_EQ(console.rfind("Control byte set to 1f\nConverting 1 file", 0), 0u) << console;
    EXPECT_NE(console.find("a.bin -> (standard output)\n"), std::string::npos);
    EXPECT_EQ(slice(readFile("piped.wav"), 0, 4), hexBytes("52 49 46 46"));

    RunResult several = run({"-o-", "a.bin", "b.bin"});
    EXPECT_EQ(several.status, 1);
    EXPECT_EQ(several.err, "ERROR: -o- sends one load group to standard output, not 2\n"
                           "romsong: give -o- one group, or write the groups as files: -owav/ puts them in wav/\n");
    EXPECT_EQ(several.out, "");
}

// Where both streams reach one place (2>&1, a terminal), a hint or a refusal on standard
// error stands after the console lines it follows.
TEST_F(User, MergedStreamsKeepTheOrderOfTheLines) {
    writeFile("big.bin", startingImage(65536, 2));
    // Each command is pasted behind the program's path. Console text still held in a buffer when
    // the hint is written would come out after it and fail the comparison. In the third case the
    // first command makes a.raw, which the second, the one captured, names as both input and
    // output.
    for (const auto& [command, printed] : std::vector<std::pair<std::string, std::string>>{
             {"-d0 -bXX a.bin", "1:Illegal bankswitch type!\nromsong: -b takes a scheme name joined to the letter, as in "
                                "-bF8SC; romsong --help lists the options\n"},
             {"-d0 -ts a.bin big.bin", "0:Fname: a Ext: \nInvalid file size for Supercharger, skipping\nromsong: big.bin is "
                                       "65536 bytes; the Supercharger takes 2048, 4096, 6144, 8448 or 32767 bytes\n"},
             {"-d0 -r -oa.raw a.bin && " + romsong + " --decode -d0 -oa.raw a.raw",
              "2:a.raw: verified (1 load, 16 pages)\nromsong: a.raw is also a recording this run reads; nothing written\n"}}) {
        EXPECT_EQ(shell(romsong + " " + command), printed) << command;
    }
}

TEST_F(User, WavReaderReadsFromThePipe) {
    if (std::system("python3 -c 'import wave' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    // 10**8 is more than the frames in the file, so readframes returns them all. Its len counts
    // bytes, which equals the frame count because this output is one channel of 8 bits.
    std::string reader = "python3 -c \"import sys, wave; w = wave.open(sys.stdin.buffer);"
                         " print(w.getnchannels(), w.getframerate(), w.getnframes(), len(w.readframes(10**8)))\"";
    ASSERT_EQ(shell(romsong + " -d0 a.bin"), "0:");
    std::string frames = std::to_string(readFile("a.wav").size() - 44);
    EXPECT_EQ(shell(romsong + " -d0 -o- a.bin | " + reader), "0:1 44100 " + frames + " " + frames + "\n");
}

// What the build notes of an install, kept aside while the test installs into its own
// prefix, so that an install made before can still be uninstalled.
class InstallNotes {
public:
    InstallNotes() {
        for (const char* note : notes) std::filesystem::rename(BUILD_DIR + std::string(note), BUILD_DIR + std::string(note) + ".kept", error);
    }
    ~InstallNotes() {
        for (const char* note : notes) std::filesystem::rename(BUILD_DIR + std::string(note) + ".kept", BUILD_DIR + std::string(note), error);
    }

private:
    static constexpr const char* notes[] = {"/install_manifest.txt", "/install_folders.txt"};
    std::error_code error;
};

// Install puts the program, its manual and the shells' completions under the prefix;
// uninstall takes away what install put there, the folders it made included, and nothing else.
TEST_F(User, InstallAndUninstall) {
    InstallNotes kept;
    std::filesystem::create_directories(path("prefix/share"));
    writeFile("prefix/share/mine.txt", hexBytes("01"));
    std::string build = "'" + std::string(BUILD_DIR) + "'";
    ASSERT_EQ(shell("(cmake --install " + build + " --prefix '" + path("prefix").string() + "' >/dev/null)"), "0:");
    EXPECT_EQ(shell("prefix/bin/romsong --version"), "0:romsong 4.0\n");
    for (const char* file : {"share/man/man1/romsong.1", "share/bash-completion/completions/romsong",
                             "share/zsh/site-functions/_romsong", "share/fish/vendor_completions.d/romsong.fish"}) {
        EXPECT_TRUE(exists(std::string("prefix/") + file)) << file;
    }
    ASSERT_EQ(shell("(cmake --build " + build + " --target uninstall >/dev/null)"), "0:");
    EXPECT_EQ(readFile("prefix/share/mine.txt"), hexBytes("01"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path("prefix"))) {
        left.push_back(entry.path().lexically_relative(dir).string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"prefix/share", "prefix/share/mine.txt"}));
}

}  // namespace
