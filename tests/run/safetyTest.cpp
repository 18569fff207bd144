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

// One file to look at once the command has ended, paired with the rule it must meet. A case lists
// just the files that matter to it; the test body picks the check from the form of `holds`.
struct Expected {
    // Relative to the scratch folder, and may lie in a subfolder, as "out/a.wav" does.
    std::string file;
    // "none": absent; "=NAME": the bytes NAME held before the run; "~NAME": the bytes NAME
    // holds after it; "wav": a finished WAV; "text:..." exactly these bytes, $D the scratch
    // folder; "link", "fifo", "device": still a symbolic link, a FIFO, a character device
    std::string holds;
};

// One row of the tables below: a command, the status it ends with, a text it prints and the state
// it leaves. `files` may be empty where status and message already decide the case.
struct SafetyCase {
    const char* what;
    std::string command;  // shell text; $R is the program; status 77 skips the case with what it printed
    // The status of the whole shell text, not of $R alone. Where the last command is another one,
    // as in a pipeline, the text saves the program's status first and exits with it.
    int status;
    std::string message;  // found in what the command printed, both streams
    std::vector<Expected> files;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SafetyCase. With it a failing case is reported by its `what`; without it the report would show
// the raw bytes of the struct.
void PrintTo(const SafetyCase& c, std::ostream* out) { *out << c.what; }

// Takes its parameter through WithParamInterface, because ScratchTest already brings the test base
// class and TestWithParam would add a second one. That also lets a plain TEST_F share the fixture,
// as the bind-mount test at the end does; such a test must not call GetParam.
class Safety : public ScratchTest, public ::testing::WithParamInterface<SafetyCase> {
protected:
    // Runs before every case, so each one starts from the same six files and may overwrite or
    // damage them freely.
    void SetUp() override {
        ScratchTest::SetUp();
        writeFile("a.bin", startingImage(2048, 1));
        // The same bytes as a.bin in a file of its own. Cases aim an output at y.bin, and a.bin
        // stays behind as the untouched copy to compare with, so "=a.bin" and "=y.bin" ask for the
        // same content.
        writeFile("y.bin", readFile("a.bin"));
        writeFile("b.bin", startingImage(4096, 2));
        // 8192 bytes is a size the Supercharger does not take, which the -ts case relies on. m.bin
        // below is the big one: its audio outgrows the file size limits and the 1 MB disk that
        // other cases set up.
        writeFile("c.bin", randomImage(8192, 3));
        writeFile("m.bin", randomImage(65536, 4));
        // The yardstick for each "=ref.wav". The assertion is fatal: if this conversion fails,
        // GoogleTest does not run the test body, which would otherwise compare outputs with a file
        // that was never made.
        ASSERT_EQ(run({"-d0", "-oref.wav", "a.bin"}).status, 0);
    }
    // Runs shell text in the scratch folder; returns its status and what it printed.
    int shell(const std::string& text, std::string& printed) {
        // The parentheses make the redirections cover the whole text and keep an `exit 77` or
        // `exit $s` inside a subshell, whose status then becomes the result. Because the cd comes
        // first, .printed lands in the scratch folder. A redirection within the text, such as `>
        // got` or `>&-`, still wins for its own command. Standard input is empty, so no command
        // can wait for a key.
        std::string command = "cd '" + dir.string() + "' && R='" + ROMSONG_BINARY + "' && (" + text + ") >.printed 2>&1 </dev/null";
        int status = std::system(command.c_str());
        // Both streams share one open file through 2>&1, so their texts stand here in the order
        // they were written, and a message is found whichever stream it went to.
        Bytes bytes = readFile(".printed");
        printed.assign(bytes.begin(), bytes.end());
        // std::system returns a wait status, not an exit status: an exit with 1 usually arrives as
        // 256, and WEXITSTATUS turns it back into 1. A shell ended by a signal gives -1, which no
        // case expects, so it fails.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Tells a WAV whose length fields were filled in at the end from one that was cut off. With the
// 44-byte header, a file of 1044 bytes must hold 1036 at offset 4 and 1000 at offset 40. The size
// is tested first, so a shorter file is refused before any offset in it is read.
bool isFinishedWav(const Bytes& wav) {
    return wav.size() >= 44 && slice(wav, 0, 4) == hexBytes("52 49 46 46") && le32(wav, 40) == wav.size() - 44 &&
           le32(wav, 4) == wav.size() - 8;
}

std::string withFolder(std::string text, const std::string& folder) {
    for (size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, folder);
    return text;
}

// Records the folder, runs the command, then checks in turn the status, the message, each listed
// file and last the whole tree for temporary files. The checks after the skip are not fatal, so
// one run reports everything that went wrong in a case.
TEST_P(Safety, LeavesEveryFileAsItWasOrAsAsked) {
    const SafetyCase& c = GetParam();
    std::map<std::string, Bytes> before;
    // Has to come before the command, which may replace these very files. Keys are bare names from
    // the top of the scratch folder, so "=NAME" can only mean a file that was there before the
    // command. A file the command makes for itself is compared with "~NAME" instead, as rec-1.wav
    // is with rec.copy.
    for (const auto& entry : fs::directory_iterator(dir)) before[entry.path().filename().string()] = readFile(entry.path().filename().string());
    std::string printed;
    int status = shell(c.command, printed);
    // Must precede the comparison with c.status, since a machine that lacks root or a library
    // would otherwise count as a failure. GTEST_SKIP leaves the test body, and what the command
    // echoed before its `exit 77` becomes the reason shown.
    if (status == 77) GTEST_SKIP() << printed;
    EXPECT_EQ(status, c.status) << printed;
    // An empty message is found at position 0 of any text, so "" means that the case makes no
    // demand on what is printed.
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    for (const Expected& e : c.files) {
        // symlink_status looks at the entry itself and does not follow it. So "link" sees the link
        // and not the type of its target, and "none" fails on a dangling link, which a check that
        // follows links would call absent.
        fs::file_status type = fs::symlink_status(path(e.file));
        if (e.holds == "none") {
            EXPECT_FALSE(fs::exists(type)) << e.file;
        } else if (e.holds == "wav") {
            EXPECT_TRUE(isFinishedWav(readFile(e.file))) << e.file;
        } else if (e.holds == "link" || e.holds == "fifo" || e.holds == "device") {
            fs::file_type wanted = e.holds == "link" ? fs::file_type::symlink
                                   : e.holds == "fifo" ? fs::file_type::fifo : fs::file_type::character;
            // Only the type is compared, and the file is not read: opening a FIFO that has no
            // writer left would wait without end. What went through it is checked by way of the
            // file its reader filled, such as `got`.
            EXPECT_EQ(type.type(), wanted) << e.file << " should still be a " << e.holds;
        } else if (e.holds.rfind("text:", 0) == 0) {
            // Compared as strings, so that a failure shows readable text. substr(5) drops the
            // "text:" mark; with nothing after it the file must be empty, as game.wav is when the
            // shell's own redirection created it and the program then refused to write.
            Bytes bytes = readFile(e.file);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), withFolder(e.holds.substr(5), dir.string())) << e.file;
        } else if (e.holds[0] == '~') {
            // Both sides are read now, after the command, so NAME may be a file the command itself
            // produced, such as plot.svg or img.bin.
            EXPECT_EQ(readFile(e.file), readFile(e.holds.substr(1))) << e.file << " should hold what " << e.holds.substr(1) << " holds";
        } else {
            // Whatever matched no form above ends here and is taken as "=NAME". NAME has to be in
            // the record made before the run: for an unknown key the map gives empty bytes, and
            // the comparison would be with an empty file.
            EXPECT_EQ(readFile(e.file), before[e.holds.substr(1)]) << e.file << " should hold " << e.holds.substr(1);
        }
    }
    // Done for each case, also for one that lists no files. The search goes into subfolders
    // because outputs under a prefix such as out/ lie there.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 matches at the start of the name only. Either sign is enough: the
        // ".romsong-" beginning or the ".part" ending.
        EXPECT_FALSE(name.rfind(".romsong-", 0) == 0 || entry.path().extension() == ".part") << "left behind: " << name;
    }
}

// 251 characters and ".wav" make 255, the longest file name common Linux file systems allow. An
// output of that name leaves no room for a temporary name made by adding to it.
const std::string longName = std::string(251, 'n');

// Several commands depend on shell details. `1<>y.bin` opens the file without emptying it, where
// `>` would destroy the image before the program starts. "log" and its line end are 4 bytes, so
// `tail -c +5` begins at the WAV's first byte. A pipeline's status is that of its last command, so
// the broken-pipe case stores the program's own in a file and exits with it.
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

// Every file the program writes follows the audio's rule: standard output and files that
// are not regular written in place, links followed, everything else through a temporary
// file, and none of them the same file as an input or another output of the run.
const std::string makeDevice = "{ mknod n c 1 3 2>/dev/null || { echo 'mknod needs root here'; exit 77; }; } && ";
// /proc/self is resolved by whichever process opens it, so for the program this link leads to the
// program's own standard output. The link has a folder to itself, where a numbered name such as
// d/stdout-1 would show up. The text ends in && to be put before a command.
const std::string linkToStdout = "mkdir d && ln -s /proc/self/fd/1 d/stdout && ";
// Put after a command: it plots the same recording into a regular file, the content that the
// special destination's `got` must equal. The console text goes to /dev/null, so that it does not
// mix with what the case checks.
const std::string referencePlot = " && $R --verify --plot plot.svg ref.wav >/dev/null";
// Makes a recording with two loads and the bytes its decoding should give. -oimg.bin is numbered
// for two loads, into img-1.bin and img-2.bin; joined in load order they form `both`, which is
// what one shared stream must receive.
const std::string twoLoads = "$R -d0 -otwo.wav a.bin+b.bin && $R --decode -oimg.bin two.wav >/dev/null && cat img-1.bin img-2.bin > both && ";
// The lambda is called at once, so that the constant can be built by a loop. m.bin stands in it 26
// times, once at the start and 25 times from the loop: 26 x 65536 = 1703936 bytes of images,
// enough for the slow 16-bit stereo cases to pass 4 GB.
const std::string sixtyFour = [] {
    std::string group = "m.bin";
    for (int i = 1; i < 26; ++i) group += "+m.bin";
    return group;
}();

// A refusal that writes nothing ends with 2 under --verify or --decode and with 1 in a conversion.
// In the FIFO case `cat` is started in the background first, because opening a FIFO for writing
// waits for a reader, and `wait` lets it finish before `got` is compared. `timeout` gives 124 when
// it had to end the command, so the FLAC case passes only if the encoding was still going on after
// two seconds.
INSTANTIATE_TEST_SUITE_P(EveryFile, Safety, ::testing::Values(
    SafetyCase{"--plot onto a device node", makeDevice + "$R --verify --plot n ref.wav", 0, "verified", {{"n", "device"}}},
    SafetyCase{"--decode -o onto a device node", makeDevice + "$R --decode -on ref.wav", 0, "load 1 -> n", {{"n", "device"}}},
    SafetyCase{"--plot into a FIFO", "mkfifo f && { cat f > got & } && $R --verify --plot f ref.wav >/dev/null && wait" + referencePlot,
               0, "", {{"f", "fifo"}, {"got", "~plot.svg"}}},
    SafetyCase{"--plot to a link to standard output", linkToStdout + "$R --verify --plot d/stdout ref.wav > got 2>/dev/null" + referencePlot,
               0, "", {{"d/stdout", "link"}, {"got", "~plot.svg"}}},
    SafetyCase{"--decode -o, two loads, to a link to standard output", linkToStdout + twoLoads + "$R --decode -od/stdout two.wav > got",
               0, "load 2 -> d/stdout: 4096-byte cartridge image", {{"d/stdout", "link"}, {"got", "~both"}, {"d/stdout-1", "none"}}},
    SafetyCase{"--plot - is standard output", "$R --verify --plot - ref.wav > got" + referencePlot, 0, "ref.wav: verified",
               {{"-", "none"}, {"got", "~plot.svg"}}},
    SafetyCase{"--plot /dev/stdout is standard output", "$R --verify --plot /dev/stdout ref.wav > got" + referencePlot, 0, "",
               {{"got", "~plot.svg"}}},
    SafetyCase{"--decode -o- is standard output", "$R --decode -o- ref.wav > got && $R --decode -oimg.bin ref.wav", 0,
               "load 1 -> -: 2048-byte cartridge image", {{"-", "none"}, {"got", "~img.bin"}}},
    SafetyCase{"--plot and --json both on standard output", "$R --verify --json --plot - ref.wav", 2,
               "romsong: --json and the plot both need standard output; nothing written", {}},
    SafetyCase{"--plot onto the recording read", "cp ref.wav r.wav && $R --verify --plot r.wav r.wav", 2,
               "romsong: r.wav is also a recording this run reads; nothing written", {{"r.wav", "=ref.wav"}}},
    SafetyCase{"--decode -o onto the recording read", "cp ref.wav r.wav && $R --decode -or.wav r.wav", 2,
               "romsong: r.wav is also a recording this run reads; nothing written", {{"r.wav", "=ref.wav"}}},
    SafetyCase{"--decode -o whose numbered name is the recording", "$R -d0 -orec-1.wav a.bin+b.bin && echo keep > rec-2.wav && "
               "cp rec-1.wav rec.copy && $R --decode -orec.wav rec-1.wav", 2,
               "romsong: rec-1.wav is also a recording this run reads; nothing written",
               {{"rec-1.wav", "~rec.copy"}, {"rec-2.wav", "text:keep\n"}}},
    SafetyCase{"--decode of two recordings whose images take one name", "$R -d0 -r -oref.raw a.bin && $R --decode ref.wav ref.raw", 2,
               "romsong: ref.bin is also another output of this run; nothing written", {{"ref.bin", "none"}}},
    SafetyCase{"--decode of one recording's numbered image and another's", "$R -d0 -orec.wav a.bin+b.bin && cp ref.wav rec-1.wav && "
               "$R --decode rec.wav rec-1.wav", 2, "romsong: rec-1.bin is also another output of this run; nothing written",
               {{"rec-1.bin", "none"}, {"rec-2.bin", "none"}}},
    SafetyCase{"--json stays one document when nothing is written", "cp ref.wav r.wav && $R --json --decode -or.wav r.wav > j.json; "
               "s=$?; python3 -m json.tool j.json >/dev/null && exit $s", 2,
               "romsong: r.wav is also a recording this run reads; nothing written", {{"r.wav", "=ref.wav"}}},
    SafetyCase{"--decode -o onto the image compared with", "$R --decode --image y.bin -oy.bin ref.wav", 2,
               "romsong: y.bin is also an image this run compares with; nothing written", {{"y.bin", "=a.bin"}}},
    SafetyCase{"--plot onto the image compared with", "$R --verify --image y.bin --plot y.bin ref.wav", 2,
               "romsong: y.bin is also an image this run compares with; nothing written", {{"y.bin", "=a.bin"}}},
    SafetyCase{"--decode -o and --plot on one file", "$R --decode -ox --plot x ref.wav", 2,
               "romsong: x is also another output of this run; nothing written", {{"x", "none"}}},
    SafetyCase{"--decode of two loads onto /dev/null, which any number of outputs share",
               "$R -d0 -orec.wav a.bin+b.bin && $R --decode -o/dev/null rec.wav", 0, "load 2 -> /dev/null", {}},
    SafetyCase{"--report and --playlist both on /dev/null", "$R -d0 --report /dev/null --playlist /dev/null a.bin", 0, "",
               {{"a.wav", "=ref.wav"}}},
    SafetyCase{"--report on standard output by another name", "$R -d0 -o- --report game.wav a.bin > game.wav", 1,
               "ERROR: --report game.wav is also a file of this run; nothing written", {{"game.wav", "text:"}}},
    SafetyCase{"--playlist on standard output by another name", "$R -d0 -o- --playlist game.wav a.bin > game.wav", 1,
               "ERROR: --playlist game.wav is also a file of this run; nothing written", {{"game.wav", "text:"}}},
    SafetyCase{"--report /dev/stdout beside -o-", "$R -d0 -o- --report /dev/stdout a.bin > out.wav", 1,
               "ERROR: --report /dev/stdout is also a file of this run; nothing written", {{"out.wav", "text:"}}},
    SafetyCase{"--report /dev/stdout appended to a log", "echo log > build.log && $R -d0 -ox.wav --report /dev/stdout a.bin >> build.log && "
               "head -n 1 build.log > first && tail -n +2 build.log | grep -q '\"converted\": 1'", 0, "",
               {{"x.wav", "=ref.wav"}, {"first", "text:log\n"}}},
    SafetyCase{"a dangling link and the file it names", "ln -s real.wav link.wav && $R -d0 -olink.wav --playlist real.wav a.bin", 1,
               "ERROR: --playlist real.wav is also a file of this run; nothing written", {{"link.wav", "link"}, {"real.wav", "none"}}},
    SafetyCase{"two groups whose outputs meet through a linked folder", "mkdir -p x out/x && ln -s x ln && ln -s x out/ln && "
               "cp a.bin x/a.bin && $R -d0 -oout/ x/a.bin ln/a.bin", 1,
               "ERROR: x/a.bin and ln/a.bin would both write out/ln/a.wav; nothing written", {{"out/x/a.wav", "none"}}},
    SafetyCase{"two dangling links to one file", "mkdir out && ln -s ../x.wav out/a.wav && ln -s ../x.wav out/b.wav && "
               "$R -d0 -oout/ a.bin b.bin", 1, "ERROR: a.bin and b.bin would both write out/b.wav; nothing written",
               {{"x.wav", "none"}}},
    SafetyCase{"a link followed to the file it names", "ln -s real.wav link.wav && $R -d0 -olink.wav a.bin", 0, "",
               {{"link.wav", "link"}, {"real.wav", "=ref.wav"}}},
    SafetyCase{".. under a prefix stays under it", "mkdir -p run/roms && cp a.bin g.bin && cp b.bin run/roms/h.bin && cd run && "
               "$R -d0 -oout/ roms/../../g.bin roms/h.bin", 0, "",
               {{"run/out/g.wav", "=ref.wav"}, {"run/out/roms/h.wav", "wav"}, {"run/g.wav", "none"}, {"g.wav", "none"}}},
    SafetyCase{"--verify onto a full disk", "$R --verify ref.wav > /dev/full", 1, "romsong: standard output: No space left on device", {}},
    SafetyCase{"--verify --json onto a full disk", "$R --verify --json ref.wav > /dev/full", 1,
               "romsong: standard output: No space left on device", {}},
    SafetyCase{"--verify with standard output closed", "$R --verify ref.wav >&-", 1, "romsong: standard output: Bad file descriptor", {}},
    SafetyCase{"--verify --help onto a full disk", "$R --verify --help ref.wav >/dev/full", 2, "", {}},
    SafetyCase{"--verify --version with standard output closed", "$R --verify --version >&-", 2,
               "romsong: standard output: Bad file descriptor", {}},
    SafetyCase{"--help with standard output closed", "$R --help >&-", 1, "romsong: standard output: Bad file descriptor", {}},
    SafetyCase{"--version with standard output closed", "$R --version >&-", 1, "romsong: standard output: Bad file descriptor", {}},
    SafetyCase{"-o- with standard output closed", "$R -d0 -o- a.bin >&-", 1, "romsong: (standard output): Bad file descriptor", {}},
    SafetyCase{"--report - with standard output closed", "$R -d0 --report - -ox.wav a.bin >&-", 1, "romsong: -: Bad file descriptor",
               {{"x.wav", "none"}}},
    SafetyCase{"playlist entries that name their files",
               "cp a.bin '#1 hit.bin' && cp a.bin 'two\nlines.bin' && cp a.bin 'two lines.bin' && cp a.bin \"$(printf 'n\\377.bin')\" && "
               "$R -d0 --playlist p.m3u '#1 hit.bin' 'two\nlines.bin' 'two lines.bin' \"$(printf 'n\\377.bin')\"", 0, "",
               {{"p.m3u", "text:#EXTM3U\n#EXTINF:5,#1 hit\n./#1 hit.wav\n#EXTINF:5,two lines\nfile://$D/two%0Alines.wav\n"
                          "#EXTINF:5,two lines\ntwo lines.wav\n#EXTINF:5,n\xEF\xBF\xBD\nfile://$D/n%FF.wav\n"},
                {"#1 hit.wav", "=ref.wav"}}},
    // an escape sequence, DEL and the control character U+009B in names: the titles show
    // none of them, the entries name the files exactly
    SafetyCase{"playlist titles without control characters",
               "cp a.bin \"$(printf 'e\\033[31mx\\177.bin')\" && cp a.bin \"$(printf 'c\\302\\233\\tb.bin')\" && "
               "$R -d0 --playlist p.m3u \"$(printf 'e\\033[31mx\\177.bin')\" \"$(printf 'c\\302\\233\\tb.bin')\"", 0, "",
               {{"p.m3u", "text:#EXTM3U\n#EXTINF:5,e\xEF\xBF\xBD[31mx\xEF\xBF\xBD\nfile://$D/e%1B%5B31mx%7F.wav\n"
                          "#EXTINF:5,c\xEF\xBF\xBD b\nfile://$D/c%C2%9B%09b.wav\n"}}},
    SafetyCase{"a playlist entry that no player takes for a URL", "cp a.bin 'http:x.bin' && $R -d0 --playlist p.m3u 'http:x.bin'", 0,
               "", {{"p.m3u", "text:#EXTM3U\n#EXTINF:5,http:x\n./http:x.wav\n"}, {"http:x.wav", "=ref.wav"}}},
    SafetyCase{"a report in a missing folder, before any group", "$R -d0 --report nodir/r.json a.bin", 1,
               "romsong: nodir/r.json: No such file or directory", {{"a.wav", "none"}}},
    SafetyCase{"a playlist that names a folder, before any group", "mkdir rf && $R -d0 --playlist rf a.bin", 1,
               "romsong: rf: Is a directory", {{"a.wav", "none"}}},
    SafetyCase{"past 4 GB, refused before the first byte", "$R -d0 -080 -180 --format s16 --stereo -obig.wav " + sixtyFour, 1,
               "ERROR: big.wav would pass the 4 GB size limit of its length fields", {{"big.wav", "none"}}},
    // at another rate too; the limit on the file's size shows that no byte was written first
    SafetyCase{"past 4 GB at another rate, refused before the first byte",
               "ulimit -f 1024 && $R -d0 -080 -180 --rate 96000 --format s16 --stereo -obig.wav " + sixtyFour, 1,
               "ERROR: big.wav would pass the 4 GB size limit of its length fields", {{"big.wav", "none"}}},
    // FLAC has no 32-bit length fields: the encoding begins, and the end the timeout brings
    // leaves no file behind
    SafetyCase{"past 4 GB in FLAC, not refused", "timeout 2 $R -d0 -080 -180 --format s16 --stereo -obig.flac " + sixtyFour +
               "; test $? = 124", 0, "", {{"big.flac", "none"}}}));

// Compressed outputs fail as a WAV file does: a write that fails ends the run with status
// 1 and the system's reason, and the file of that name keeps what it held. Written where
// it cannot seek (a FIFO, a pipe), FLAC is the stream a file holds, its header's closing
// fields left "not known".
const std::string onSmallDisk = "mkdir small && { mount -t tmpfs -o size=1m tmpfs small 2>/dev/null || "
                                "{ echo 'mount needs root here'; exit 77; }; } && echo keep > small/o.";
// Command text for a conversion that outgrows a 1 MB disk on which o.ENDING already holds "keep".
// onSmallDisk stops right after "small/o.", so `ending` comes first and without a dot. The order
// at the end matters: the status is saved before cp and umount replace it, the file is copied out
// before the unmount takes its content away, and the unmount comes before the scratch folder is
// looked through.
std::string fillSmallDisk(const std::string& ending) {
    return onSmallDisk + ending + " && { $R -d0 -osmall/o." + ending + " m.bin+m.bin; s=$?; cp small/o." + ending +
           " kept; umount small; exit $s; }";
}
// the bytes after the header (fLaC, a block header and 34 bytes of stream fields) and the
// samples of the same group written to a file
const std::string sameFlacFrames = " && $R -d0 -oref.flac b.bin && tail -c +43 got.flac > got.tail && tail -c +43 ref.flac > "
                                   "ref.tail && cmp got.tail ref.tail && sox got.flac -t raw got.raw && sox ref.flac -t raw ref.raw && "
                                   "cmp got.raw ref.raw";

// In the pipe case the order of the redirections counts: `3>&1` hands the pipe to descriptor 3
// before `>/dev/null` takes standard output away, so got.flac receives the audio through the link
// and no console text. The FLAC comparison starts at byte 43, because 4 + 4 + 34 = 42 bytes of
// header come first and those may differ between a stream and a file.
INSTANTIATE_TEST_SUITE_P(Compressed, Safety, ::testing::Values(
    SafetyCase{"WAV onto a full disk", fillSmallDisk("wav"), 1, "romsong: small/o.wav: No space left on device",
               {{"kept", "text:keep\n"}}},
    SafetyCase{"FLAC onto a full disk", fillSmallDisk("flac"), 1, "romsong: small/o.flac: No space left on device",
               {{"kept", "text:keep\n"}}},
    SafetyCase{"Ogg onto a full disk", fillSmallDisk("ogg"), 1, "romsong: small/o.ogg: No space left on device",
               {{"kept", "text:keep\n"}}},
    SafetyCase{"MP3 onto a full disk", fillSmallDisk("mp3"), 1, "romsong: small/o.mp3: No space left on device",
               {{"kept", "text:keep\n"}}},
    SafetyCase{"MP3 past the file size limit", "echo keep > o.mp3 && ulimit -f 100 && $R -d0 -oo.mp3 m.bin", 1,
               "romsong: o.mp3: File too large", {{"o.mp3", "text:keep\n"}}},
    SafetyCase{"MP3 onto /dev/full", "ln -s /dev/full full.mp3 && $R -d0 -ofull.mp3 a.bin", 1,
               "romsong: full.mp3: No space left on device", {{"full.mp3", "link"}}},
    // the encoder's state is freed after a failed write too, which the leak check sees
    SafetyCase{"Ogg onto /dev/full", "ln -s /dev/full full.ogg && $R -d0 -ofull.ogg a.bin", 1,
               "romsong: full.ogg: No space left on device", {{"full.ogg", "link"}}},
    SafetyCase{"FLAC onto /dev/full", "ln -s /dev/full full.flac && $R -d0 -ofull.flac a.bin", 1,
               "romsong: full.flac: No space left on device", {{"full.flac", "link"}}},
    SafetyCase{"MP3 into a FIFO whose reader quits", "mkfifo f.mp3 && { head -c 1000 f.mp3 >/dev/null & } && $R -d0 -of.mp3 m.bin",
               1, "romsong: f.mp3: Broken pipe", {{"f.mp3", "fifo"}}},
    SafetyCase{"FLAC into a FIFO", "mkfifo f.flac && { cat f.flac > got.flac & } && $R -d0 -of.flac b.bin && wait" + sameFlacFrames,
               0, "", {{"f.flac", "fifo"}}},
    SafetyCase{"FLAC into a pipe", "ln -s /proc/self/fd/3 p.flac && { $R -d0 -op.flac b.bin 3>&1 >/dev/null | cat > got.flac; }" + sameFlacFrames,
               0, "", {{"p.flac", "link"}}}));

// --play writes no audio file, but its report is one: guarded as a conversion's is, and
// refused before the first sound; the device named does not exist, so a refusal that
// came after the sound card would say so instead.
const std::string withSoundCard = "{ $R --list-devices | grep -q 'built without PortAudio' && "
                                  "{ echo 'built without PortAudio'; exit 77; }; true; } && ";

// The last row is the counterpart of the others: its report name is accepted, so the run gets as
// far as the missing device and fails there. That a.wav is absent afterwards shows that a report
// accepted in a run that then fails leaves no file.
INSTANTIATE_TEST_SUITE_P(Play, Safety, ::testing::Values(
    SafetyCase{"--play --report onto the image played", withSoundCard + "$R -d0 --play --device nowhere --report y.bin y.bin", 1,
               "ERROR: --report y.bin is also a file of this run; nothing written", {{"y.bin", "=y.bin"}}},
    SafetyCase{"--play --report onto an image of a multiload", withSoundCard + "$R -d0 --play --device nowhere --report ./b.bin "
               "a.bin+b.bin", 1, "ERROR: --report ./b.bin is also a file of this run; nothing written", {{"b.bin", "=b.bin"}}},
    SafetyCase{"--play --report in a missing folder", withSoundCard + "$R -d0 --play --device nowhere --report nodir/r.json a.bin",
               1, "romsong: nodir/r.json: No such file or directory", {}},
    SafetyCase{"--play --report that names a folder", withSoundCard + "$R -d0 --play --device nowhere --report . a.bin", 1,
               "romsong: .: Is a directory", {}},
    // the output a conversion would write is no file of a run that plays
    SafetyCase{"--play --report named as the group's output", withSoundCard + "$R -d0 --play --device nowhere --report a.wav a.bin",
               1, "ERROR: unable to play: no sound output device named nowhere", {{"a.wav", "none"}}}));

// Folders: an -o ending in '/' is a folder, made as the outputs need it, for one group as
// for many; an output, playlist or report that is a folder is refused before any group,
// and a decoded image or plot that cannot be made before any recording is read.
INSTANTIATE_TEST_SUITE_P(Folders, Safety, ::testing::Values(
    SafetyCase{"the prefix and its folders made", "mkdir roms && cp a.bin b.bin roms/ && $R -d0 -oout/ roms/a.bin roms/b.bin", 0, "",
               {{"out/roms/a.wav", "=ref.wav"}, {"out/roms/b.wav", "wav"}}},
    SafetyCase{"one group into a folder", "mkdir dir && $R -d0 -odir/ a.bin", 0, "", {{"dir/a.wav", "=ref.wav"}}},
    SafetyCase{"one group into a new folder", "mkdir roms && cp a.bin roms/ && $R -d0 -onew/ roms/a.bin", 0, "",
               {{"new/roms/a.wav", "=ref.wav"}}},
    SafetyCase{"a prefix whose own folder has no parent", "$R -onone/deeper/ a.bin", 0,
               "a.bin -> none/deeper/a.wav (made none/, none/deeper/)\n", {{"none/deeper/a.wav", "=ref.wav"}}},
    SafetyCase{"a prefix with a file in its way", "touch f && $R -d0 -of/sub/ a.bin", 1, "romsong: f/sub/a.wav: Not a directory",
               {{"f", "text:"}}},
    SafetyCase{"-o naming a folder", "mkdir dir && $R -d0 -odir a.bin", 1, "romsong: dir: Is a directory", {{"dir/a.wav", "none"}}},
    SafetyCase{"a playlist in a missing folder", "$R -d0 --playlist nodir/p.m3u a.bin b.bin", 1,
               "ERROR: unable to create nodir/p.m3u", {{"a.wav", "none"}, {"b.wav", "none"}}},
    SafetyCase{"a report that names a folder", "mkdir rf && $R -d0 --report rf a.bin", 1, "romsong: rf: Is a directory",
               {{"a.wav", "none"}}},
    // the recording named does not exist: the refusal comes before it would be read
    SafetyCase{"--decode -o in a missing folder, before reading", "$R --decode -onodir/x.bin missing.wav", 2,
               "romsong: cannot write nodir/x.bin: No such file or directory; nothing read", {}},
    SafetyCase{"--plot that names a folder, before reading", "mkdir rf && $R --verify --plot rf missing.wav", 2,
               "romsong: cannot write rf: Is a directory; nothing read", {}}));

// A bind mount shows one file under two paths with no link between them, so neither comparing the
// names nor resolving links reveals that the output is the image. This is no row of a table
// because the unmount has to follow the run whatever its result.
TEST_F(Safety, OutputThatIsAnImageThroughABindMount) {
    std::string printed;
    // Mounting normally needs root. Any failure in this preparation skips the test, with the
    // shell's message as the reason.
    if (shell("mkdir src mnt && cp a.bin src/y.bin && mount --bind src mnt", printed) != 0) {
        GTEST_SKIP() << "this machine does not let the test bind-mount a folder: " << printed;
    }
    int status = shell("$R -d0 -omnt/y.bin src/y.bin", printed);
    // Undone before the checks, so that the mount does not outlive the test. The run's status is
    // already saved; `printed` now holds the output of umount.
    shell("umount mnt", printed);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile("src/y.bin"), readFile("a.bin"));
}

// Any signal that ends a run ends it as that signal would, and leaves no file behind.
class EndingSignal : public ScratchTest, public ::testing::WithParamInterface<int> {};

// Starts a long conversion, waits until it is inside its output file, sends the signal and looks
// at how the process ended and what it left. It forks by itself and does not use a shell, because
// the signal must reach the program's own process and the wait status must be the program's own.
TEST_P(EndingSignal, LeavesNoFile) {
    writeFile("m.bin", randomImage(65536, 3));
    std::string group = "m.bin";
    for (int i = 1; i < 16; ++i) group += "+m.bin";
    // At -d3 every page sent prints a line: sixteen 64K images print about 225 kB, far more
    // than a pipe holds, so a run whose console nobody reads stops inside its file. The
    // console's first block arrives only once the pages are being written.
    int console[2];
    // Fatal, and placed before the fork, so that a failure here returns with no child running.
    ASSERT_EQ(pipe(console), 0);
    pid_t child = fork();
    if (child == 0) {
        // The working folder is changed so that b.wav and m.bin can be plain names, as they are on
        // a command line. Descriptor 1 becomes the pipe, which the program inherits through exec
        // as its standard output.
        if (chdir(dir.c_str()) == 0 && dup2(console[1], 1) == 1) {
            // With the read end closed here, the parent is the pipe's only reader.
            close(console[0]);
            // The cast is needed: the arguments are variadic, and the list has to end with a null
            // pointer of pointer size.
            execl(ROMSONG_BINARY, "romsong", "-d3", "-ob.wav", group.c_str(), static_cast<char*>(nullptr));
        }
        // Reached only when the folder, the pipe or the exec failed. _exit skips the exit handlers
        // and the buffered output copied from the test program, which would otherwise run or be
        // printed twice. Status 127 is no end by a signal, so the check below fails.
        _exit(127);
    }
    // The child now holds the only write end. If the parent kept its own, the read below would
    // wait forever for a child that ended without printing.
    close(console[1]);
    char block[4096];
    // Blocks until the first console text arrives, which is the sign that the child is at work.
    // Nothing is read after it, so the pipe fills up and holds the child in the middle of the
    // file.
    ssize_t got = read(console[0], block, sizeof block);
    EXPECT_GT(got, 0);
    // The status line names the output only once the file is created, so this text proves that
    // there was something to leave behind. A failed read gives -1, which must not be turned into a
    // huge unsigned length.
    EXPECT_NE(std::string(block, got > 0 ? static_cast<size_t>(got) : 0).find(" -> b.wav"), std::string::npos);
    kill(child, GetParam());
    int status = 0;
    waitpid(child, &status, 0);
    // Closed only after the child is gone. Closed earlier, the child's blocked write would fail
    // for want of a reader, and the run could end for that reason and not by the signal sent.
    close(console[0]);
    // The process has to die of the signal itself, so that its caller can see why. A handler that
    // removed the file and then called exit(128 + 15) for SIGTERM would not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // Neither the finished name b.wav nor any other visible file may be there beside the
        // input. Hidden names pass this line, and the next one still catches those that end in
        // ".part".
        EXPECT_TRUE(name == "m.bin" || name[0] == '.') << "left behind: " << name;
        EXPECT_NE(entry.path().extension(), ".part") << name;
    }
}

// Signals that a program can catch and whose default action ends it. SIGKILL has no place here,
// since no process can act on it and remove its file.
INSTANTIATE_TEST_SUITE_P(Run, EndingSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                                               SIGALRM, SIGXCPU, SIGVTALRM));

}  // namespace
