// A recording of the chain test: the table of settings and the recommendation, in the
// text and the JSON alike, for clean copies and for copies a chain has changed.
#include "../testSupport.h"
#include "verify/chainReport.h"

namespace {

class ChainReport : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        if (!shell("sox --version") || !shell("python3 -c 'import json'")) GTEST_SKIP() << "sox or python3 is not installed";
    }
    // --verify of the recording, text and JSON, checked to agree; what the JSON says.
    std::string verifyChain(const std::string& recording) const {
        RunResult text = run({"--verify", recording});
        RunResult json = run({"--verify", "--json", recording});
        EXPECT_EQ(text.status, json.status);
        writeFile("text.txt", Bytes(text.out.begin(), text.out.end()));
        writeFile("out.json", Bytes(json.out.begin(), json.out.end()));
        std::optional<std::string> said = shell("python3 '" + std::string(SOURCE_DIR) + "/tests/verify/chainTable.py' text.txt out.json");
        EXPECT_TRUE(said) << text.out;
        std::string schema = "python3 '" + std::string(SOURCE_DIR) + "/tests/run/checkSchema' '" + SOURCE_DIR +
                             "/doc/verify.schema.json' out.json";
        EXPECT_TRUE(shell(schema)) << json.out;
        return said.value_or("");
    }
    // The options the test recommended through a chain, tried on an image: converted with
    // them and sent through the same chain, it verifies.
    void expectVerifiesConverted(const std::string& options, const std::string& chain) const {
        writeFile("game.bin", randomImage(4096, 9));
        ASSERT_EQ(runWords("-d0 " + options + " -ogame.wav game.bin").status, 0) << options;
        ASSERT_TRUE(shell(chain + " 2>/dev/null")) << chain;
        RunResult result = run({"--verify", "game-rec.wav"});
        EXPECT_EQ(result.status, 0) << options << "\n" << result.out;
    }
};

constexpr const char* allClean = "inverted=False channel=mono tooQuiet=False clipping=False resampled=False | ";

TEST_F(ChainReport, CleanAtEachRateRecommendsTheFastest) {
    ASSERT_EQ(run({"-d0", "--chain-test"}).status, 0);
    EXPECT_EQ(verifyChain("chain.wav"), std::string("-f4 | ") + allClean + "\n");
    RunResult text = run({"--verify", "chain.wav"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("chain.wav: verified (7 loads, 28 pages, margin 84 %)\n"
                            "chain test written at 44100 Hz, 7 settings, slowest first:\n"
                            "  -f0                  verified            margin  84 %\n"
                            "  -k -f1 --rate 44100  verified            margin 100 %\n"),
              std::string::npos) << text.out;
    EXPECT_NE(text.out.find("level: the loudest sample is at 98 % of full scale\nchannel: mono\npolarity: as written\n"
                            "use -f4: its load verified at 99 %\n"),
              std::string::npos) << text.out;
    ASSERT_EQ(runWords("-d0 --chain-test --rate 48000 -ochain48.wav").status, 0);
    EXPECT_EQ(verifyChain("chain48.wav"), std::string("-f4 --rate 48000 | ") + allClean + "\n");
    // a recording of a game says nothing of a chain
    writeFile("game.bin", randomImage(4096, 3));
    ASSERT_EQ(run({"-d0", "game.bin"}).status, 0);
    EXPECT_EQ(run({"--verify", "game.wav"}).out.find("chain"), std::string::npos);
    EXPECT_EQ(run({"--verify", "--json", "game.wav"}).out.find("\"chain\""), std::string::npos);
}

TEST_F(ChainReport, ALossyChainRecommendsASlowerSettingThatVerifies) {
    ASSERT_EQ(run({"-d0", "--chain-test"}).status, 0);
    ASSERT_TRUE(shell("sox -v 0.5 chain.wav -b 16 -r 22050 chain-rec.wav"));
    std::string said = verifyChain("chain-rec.wav");
    EXPECT_EQ(said, "-f2 | inverted=False channel=mono tooQuiet=False clipping=False resampled=True | -f3=notFound "
                    "-f4=notFound\n");
    EXPECT_NE(run({"--verify", "chain-rec.wav"}).out.find(
                  "-f4 was not found (no load of it was read; resampled to 22050 Hz, where its bits last 2.0 and 3.5 samples)"),
              std::string::npos);
    expectVerifiesConverted("-f2", "sox -v 0.5 game.wav -b 16 -r 22050 game-rec.wav");

    ASSERT_TRUE(shell("sox chain.wav -C 96 chain.mp3 && sox chain.mp3 -b 16 chain-mp3.wav"));
    said = verifyChain("chain-mp3.wav");
    std::string recommended = said.substr(0, said.find(" | "));
    EXPECT_NE(recommended, "-f4");
    EXPECT_NE(recommended, "None");
    EXPECT_NE(said.find("=noise"), std::string::npos) << said;
    expectVerifiesConverted(recommended, "sox game.wav -C 96 game.mp3 && sox game.mp3 -b 16 game-rec.wav");

    // noise at 6 dB: some settings verify within the marginal band, none above it
    ASSERT_TRUE(shell("python3 '" + std::string(SOURCE_DIR) + "/bench/degrade.py' chain.wav noisy.wav noise 6 1"));
    EXPECT_EQ(verifyChain("noisy.wav"), "None | inverted=False channel=mono tooQuiet=False clipping=False resampled=False | "
                                        "-f0=noise -k -f1 --rate 44100=noise -k -f2 --rate 44100=noise -f2=noise -f3=dropout -f4=noise\n");
    EXPECT_NE(run({"--verify", "noisy.wav"}).out.find("\nnone verified above the marginal band: turn the player's effects off"),
              std::string::npos);
}

// Each load is told by what its pages carry, not by its place: the -f4 load played first,
// then -f0 to -f2, the -f3 one lost.
TEST_F(ChainReport, TellsEachLoadWhateverTheOrderOrLoss) {
    ASSERT_EQ(run({"-d0", "--chain-test"}).status, 0);
    // the -f3 load's header tone begins at 19.5 s, the -f4 one's at 22.6 s, each after a silence
    ASSERT_TRUE(shell("sox chain.wav last.wav trim 22.4 && sox chain.wav first.wav trim 0 19.3 && "
                      "sox last.wav first.wav shuffled.wav"));
    EXPECT_EQ(verifyChain("shuffled.wav"), std::string("-f4 | ") + allClean + "-f3=notFound\n");
}

TEST_F(ChainReport, ReportsPolarityChannelAndLevel) {
    ASSERT_EQ(run({"-d0", "--chain-test"}).status, 0);
    ASSERT_EQ(run({"-d0", "--chain-test", "--invert", "-owritten-inverted.wav"}).status, 0);
    ASSERT_TRUE(shell("sox -v -1 chain.wav inverted.wav && sox -v -1 written-inverted.wav twice.wav && "
                      "sox chain.wav -c 2 left.wav remix 1 0 && sox chain.wav -c 2 right.wav remix 0 1 && "
                      "sox -v 0.04 chain.wav -b 16 quiet.wav"));
    struct Case {
        std::string recording;
        std::string said;
    };
    for (const Case& c : std::vector<Case>{
             {"inverted.wav", "-f4 | inverted=True channel=mono tooQuiet=False clipping=False resampled=False | \n"},
             {"written-inverted.wav", "-f4 --invert | " + std::string(allClean) + "\n"},
             {"twice.wav", "-f4 --invert | inverted=True channel=mono tooQuiet=False clipping=False resampled=False | \n"},
             {"left.wav", "-f4 | inverted=False channel=left tooQuiet=False clipping=False resampled=False | \n"},
             {"right.wav", "-f4 | inverted=False channel=right tooQuiet=False clipping=False resampled=False | \n"},
             {"quiet.wav", "-f4 | inverted=False channel=mono tooQuiet=True clipping=False resampled=False | \n"},
         }) {
        EXPECT_EQ(verifyChain(c.recording), c.said) << c.recording;
    }
    RunResult text = run({"--verify", "quiet.wav", "left.wav", "inverted.wav"});
    for (const char* line : {"level: the loudest sample is at 4 % of full scale: too quiet, raise the player's volume\n",
                             "channel: the signal is on the left channel only\n", "polarity: the chain inverts it\n"}) {
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
    }
}


// The setting recommended is the fastest a verify would not call marginal: its weakest bit
// clear of the band, and its pages' margins clear on average too.
TEST(ChainRecommendation, TakesNoSettingAVerifyWouldCallMarginal) {
    auto result = [](double weakest, std::optional<double> pages) {
        Margin margin;
        margin.measured = true;
        margin.percent = weakest;
        return ChainResult{true, true, margin, pages, Failure::none};
    };
    ChainFindings findings;
    const int fastest = chainSettingCount - 1;
    findings.settings[fastest] = result(40, 45);      // the pages average under 50 %
    findings.settings[fastest - 1] = result(20, 90);  // the weakest bit under 25 %
    findings.settings[fastest - 2] = result(30, 60);
    EXPECT_EQ(recommendedSetting(findings), fastest - 2);
    findings.settings[fastest - 2].pageMargins = std::nullopt;  // no page measured: the weakest bit decides
    EXPECT_EQ(recommendedSetting(findings), fastest - 2);
    findings.settings[fastest - 2].pageMargins = 49.9;
    EXPECT_EQ(recommendedSetting(findings), std::nullopt);
}

}  // namespace
