// --chain-test: the file it writes, load by load as a verifier reads it back, and the
// options it refuses.
#include "testSupport.h"

#include "signal/chainTest.h"
#include "verify/recordingFile.h"

namespace {

using ChainTestFile = ScratchTest;

// The loads of a recording, with their bytes.
std::vector<LoadRecord> loadsOf(const std::filesystem::path& file) {
    // The read error is checked with EXPECT because an ASSERT needs a function that returns
    // nothing; after a failed read the caller's count check stops the comparison.
    RecordingReport report;
    readRecording(file.string(), {Channel::automatic, true}, report);
    EXPECT_EQ(report.error, "");
    return report.loads;
}

// Every load, in order, slowest first, carries its setting in its header record and in
// every page's tag, with the file's rate and form.
void expectEverySetting(const std::vector<LoadRecord>& loads, int32_t rate, bool inverted, const std::string& form) {
    // Guards the indexing below. A failure here leaves only this helper, and the calling test goes
    // on.
    ASSERT_EQ(loads.size(), static_cast<size_t>(chainSettingCount));
    for (int setting = 0; setting < chainSettingCount; ++setting) {
        const LoadRecord& load = loads[setting];
        EXPECT_TRUE(loadVerified(load)) << setting;
        // Compared as optionals, so a header that names no setting fails the check without being
        // dereferenced.
        EXPECT_EQ(chainSettingOfHeader(load.header), std::optional<int>(setting));
        ASSERT_EQ(load.data.size(), static_cast<size_t>(chainPages));
        for (int page = 0; page < chainPages; ++page) {
            std::optional<ChainTag> tag = chainTagOf(load.data[page].data());
            // The tag is dereferenced in the next checks, so a page without one ends the helper
            // here.
            ASSERT_TRUE(tag) << setting << " " << page;
            EXPECT_EQ(tag->setting, setting);
            EXPECT_EQ(tag->page, page);
            EXPECT_EQ(tag->rate, rate);
            EXPECT_EQ(tag->inverted, inverted);
            EXPECT_EQ(tag->form, form);
            // The tag is part of the page's data; this checks where the load says the page goes,
            // so right contents under a wrong page number still fail.
            EXPECT_EQ(load.pages[page].pageAndBank, pageAndBankFor(0, page));
        }
        // The first load has none before it. The half allows for means measured from a recording:
        // after a load whose two means total 16, the next may total up to 16.5 but no more.
        if (setting > 0) {
            const CycleMeans& slower = loads[setting - 1].cycles;
            EXPECT_LE(load.cycles.zero + load.cycles.one, slower.zero + slower.one + 0.5) << setting;
        }
    }
}

TEST_F(ChainTestFile, WritesALoadOfEverySettingSlowestFirst) {
    RunResult result = run({"--chain-test"});
    EXPECT_EQ(result.status, 0);
    // The text is compared whole, so a change to the number of settings, their speeds or the
    // length of a load must be made here too.
    EXPECT_EQ(result.out,
              "chain.wav: the chain test, a load of each of 7 settings from -f0 to -f4, 0:25.6 long\n"
              "play chain.wav through the player and cable you use, record it at the device's end of the cable with "
              "romsong --listen -ochain-rec.wav or any recorder, then romsong --verify chain-rec.wav\n");
    Bytes wav = readFile("chain.wav");
    // The fields read next lie inside a 44-byte WAV header: the channel count at offset 22 and the
    // rate at 24, where 44100 is stored as 44 AC 00 00.
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(wav[22], 1);  // mono
    expectEverySetting(loadsOf(path("chain.wav")), 44100, false, "");

    result = runWords("-d0 --chain-test --rate 48000 --stereo=opposite --format s16 -v7 --invert -otest.flac");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    // The form comes back in an order of its own, not that of the command line, and leaves out the
    // rate, which the tag holds apart.
    expectEverySetting(loadsOf(path("test.flac")), 48000, true, "-v7 --stereo=opposite --invert --format s16");

    // into a folder -o names, made as a conversion makes it, and onto standard output
    EXPECT_EQ(runWords("-d0 --chain-test -otests/").status, 0);
    // Compared byte for byte with the first run's file, so the output may not depend on the
    // folder, on -d0 or on the time of the run.
    EXPECT_EQ(readFile("tests/chain.wav"), wav);
    RunResult piped = runWords("-d0 --chain-test -o-");
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), wav);
}

TEST_F(ChainTestFile, RefusesWhatItChoosesItself) {
    writeFile("a.bin", randomImage(4096, 2));
    // Each row is a command and its whole refusal. A rate of 22050 is under the floor of 44100;
    // 96000 passes that floor and is refused only because the output is an MP3.
    for (auto [words, message] : std::vector<std::pair<std::string, std::string>>{
             {"--chain-test -f3", "ERROR: --chain-test writes a load of every setting worth trying: -f does not apply\n"},
             {"--chain-test -k", "ERROR: --chain-test writes a load of every setting worth trying: -k does not apply\n"},
             {"--chain-test -r", "ERROR: --chain-test writes a load of every setting worth trying: -r does not apply\n"},
             {"--chain-test --play", "ERROR: --chain-test writes a load of every setting worth trying: --play does not apply\n"},
             {"--chain-test --report r.json",
              "ERROR: --chain-test writes a load of every setting worth trying: --report does not apply\n"},
             {"--chain-test --rate 22050", "ERROR: --chain-test draws its loads at 44100 Hz or more: --rate 22050 does not apply\n"},
             {"--chain-test a.bin", "ERROR: --chain-test writes the test file and takes no image, not a.bin\n"},
             {"--chain-test --rate 96000 -oc.mp3",
              "ERROR: MP3 has no 96000 Hz: c.mp3 takes --rate 48000 or lower; nothing written\n"},
         }) {
        RunResult result = runWords(words);
        EXPECT_EQ(result.status, 1) << words;
        EXPECT_EQ(result.out, message) << words;
    }
    // Counted once after all the rows, so a chain.wav, c.mp3 or r.json left by one of them shows
    // here.
    EXPECT_EQ(files().size(), 1u) << "nothing written but a.bin";
}

}  // namespace
