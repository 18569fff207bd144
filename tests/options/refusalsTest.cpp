// Every refusal a user meets first is followed by its way out on standard error.
#include "testSupport.h"

namespace {

class Refusals : public ScratchTest, public ::testing::WithParamInterface<Transcript> {};

TEST_P(Refusals, SayWhatToDoInstead) {
    Bytes image = startingImage(4096, 3);
    writeFile("game.bin", image);
    writeFile("My game.bin", image);
    RunResult result = runWords(GetParam().words);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, GetParam().expected);
    EXPECT_EQ(result.err, GetParam().expectedErr);
    EXPECT_EQ(files().size(), 2u) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(Options, Refusals, ::testing::ValuesIn(readTranscripts("options/refusals.txt")));

}  // namespace
