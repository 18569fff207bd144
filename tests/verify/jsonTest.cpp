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

}  // namespace
