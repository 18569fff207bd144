// The verifier's JSON document: every kind of file it can meet, checked against
// doc/verify.schema.json, and readable whatever bytes the file names hold.
#include "../testSupport.h"

namespace {

class VerifyJson : public ScratchTest {
protected:
    int schemaCheck(const std::string& name) const {
        std::string command = "python3 '" + std::string(SOURCE_DIR) + "/tests/run/checkSchema' '" + SOURCE_DIR +
                              "/doc/verify.schema.json' '" + path(name).string() + "'";
        return std::system(command.c_str());
    }
};

TEST_F(VerifyJson, EveryKindOfFileFitsTheSchema) {
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    writeFile("a.bin", startingImage(4096, 1));
    writeFile("b.bin", startingImage(2048, 2));
    ASSERT_EQ(run({"-d0", "-otape.wav", "--stereo", "a.bin+b.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-r", "-otape.raw", "a.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-05", "-14", "-ophantom.wav", "a.bin"}).status, 0);
    Bytes raw = readFile("tape.raw");
    writeFile("cut.raw", slice(raw, 0, raw.size() * 3 / 4));
    const std::string oddName = "caf\xE9\xFF.raw";  // Latin-1 and a byte no UTF-8 holds
    writeFile(oddName, raw);
    RunResult result = run({"--verify", "--json", "--image", "b.bin", "tape.wav", "tape.raw", "cut.raw", "phantom.wav",
                            oddName, "missing.wav"});
    EXPECT_EQ(result.status, 2);
    writeFile("out.json", Bytes(result.out.begin(), result.out.end()));
    EXPECT_EQ(schemaCheck("out.json"), 0) << result.out;
    std::string check = "cd '" + dir.string() + "' && python3 -c \"import json; d = json.load(open('out.json', "
                        "encoding='utf-8')); f = d['files']; "
                        "print([x['failure']['kind'] if x.get('failure') else x.get('error', 'none')[:11] for x in f], "
                        "f[0]['loads'][1]['difference'], f[4]['file'], d['total'])\" > query.txt";
    ASSERT_EQ(std::system(check.c_str()), 0);
    Bytes printed = readFile("query.txt");
    EXPECT_EQ(std::string(printed.begin(), printed.end()),
              "['differs', 'differs', 'cutEnd', 'deviceCannotTake', 'differs', 'cannot read'] load 2 has no image named to compare "
              "with caf\xEF\xBF\xBD\xEF\xBF\xBD.raw {'files': 6, 'verified': 0, 'marginal': 0, 'notVerified': 5, "
              "'unreadable': 1}\n");
}

// The lines the letters tell ("Control byte set to e6") join the rest of the console on
// standard error, wherever --json stands, so that standard output holds the document alone.
TEST_F(VerifyJson, LettersTellTheirLinesOnStandardError) {
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
    writeFile("a.bin", startingImage(4096, 1));
    ASSERT_EQ(run({"-d0", "-orec.wav", "a.bin"}).status, 0);
    for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--verify", "--json", "-cE6", "rec.wav"}, "Control byte set to e6\n"},
             {{"--verify", "--json", "-m01", "rec.wav"}, "Multi-load byte is $01\n"},
             {{"--verify", "-m0a", "rec.wav", "-cE6", "--json"}, "Multi-load byte is $0a\nControl byte set to e6\n"},
             {{"--verify", "--json", "-ts", "-bF8", "-sF000", "-p", "-d2", "rec.wav"}, ""},
             {{"--verify", "--json", "--image", "a.bin", "-cC8", "rec.wav"}, "Control byte set to c8\n"},
             {{"--decode", "--json", "-cE6", "-oback.bin", "rec.wav"},
              "Control byte set to e6\nload 1 -> back.bin: 4096-byte cartridge image\n"}}) {
        RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << args[2] << result.err;
        EXPECT_EQ(result.err, err) << args[2];
        writeFile("out.json", Bytes(result.out.begin(), result.out.end()));
        EXPECT_EQ(schemaCheck("out.json"), 0) << args[2] << ": " << result.out;
    }
}

// A command line that ends the run before any file is read leaves standard output empty
// under --json: a refused letter and the lines before it, --version, go to standard error.
TEST_F(VerifyJson, ACommandLineThatEndsTheRunLeavesStandardOutputEmpty) {
    RunResult refused = run({"--verify", "-cE6", "-tx", "rec.wav", "--json"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Control byte set to e6\nType flag 't' must be 's' for Supercharger or 'c' for Cuttle Cart\n"
                           "romsong: -t takes s (Supercharger) or c (Cuttle Cart) joined to the letter, as in -ts; "
                           "romsong --help lists the options\n");
    RunResult version = run({"--verify", "--json", "-m01", "--version", "rec.wav"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "");
    EXPECT_EQ(version.err, "Multi-load byte is $01\nromsong 4.0\n");
}

}  // namespace
