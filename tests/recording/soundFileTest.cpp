// The same samples read alike in every form of file: 8- and 16-bit PCM, which are read as the
// file holds them, give the very report the library's own conversion gives for the same
// samples in a float file, a big-endian AIFF or FLAC.
#include "../testSupport.h"

namespace {

class SoundFiles : public ScratchTest {};

TEST_F(SoundFiles, EachFormOfTheSameSamplesGivesTheSameReport) {
    writeFile("game.bin", startingImage(4096, 33));
    struct Set {
        std::string options, original;
        std::vector<std::string> copies;  // sox commands that write the same samples in another form
    };
    const Set sets[] = {
        {"", "u8.wav", {"sox -V1 u8.wav -e float -b 32 float.wav", "sox -V1 u8.wav u8.aiff"}},
        {"--stereo=opposite --format s16 ", "s16.wav",
         {"sox -V1 s16.wav -e float -b 32 float.wav", "sox -V1 s16.wav s16.aiff", "sox -V1 s16.wav s16.flac"}},
    };
    for (const auto& [options, original, copies] : sets) {
        ASSERT_EQ(runWords("-d0 " + options + "-o" + original + " game.bin").status, 0) << original;
        RunResult expected = run({"--verify", "--json", original});
        EXPECT_EQ(expected.status, 0) << expected.out;
        for (const std::string& copy : copies) {
            ASSERT_TRUE(shell(copy)) << copy;
            std::string name = copy.substr(copy.rfind(' ') + 1);
            EXPECT_EQ(reportWithoutName(run({"--verify", "--json", name}), name), reportWithoutName(expected, original))
                << copy;
        }
    }
}

}  // namespace
