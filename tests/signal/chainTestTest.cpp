// The chain test's settings as options, and the tag its pages carry.
#include "../testSupport.h"

#include "signal/chainTest.h"

namespace {

TEST(ChainTest, OptionsNameEachSettingAsTheConverterTakesThem) {
    struct Case {
        int setting;
        int32_t rate;
        std::string form;
        std::string options;
    };
    for (const Case& c : std::vector<Case>{
             {0, 44100, "", "-f0"},
             {1, 44100, "", "-k -f1 --rate 44100"},
             {6, 44100, "", "-f4"},
             {6, 48000, "--stereo", "-f4 --rate 48000 --stereo"},
             {2, 96000, "-v5", "-k -f2 --rate 96000 -v5"},
         }) {
        EXPECT_EQ(chainOptions(c.setting, c.rate, c.form), c.options);
    }
    // what is no page of the test has no tag: a game's page, a damaged marker
    std::array<uint8_t, pageSize> page = chainPage({3, 1, 44100, false, ""});
    EXPECT_TRUE(chainTagOf(page.data()));
    page[5] ^= 1;
    EXPECT_FALSE(chainTagOf(page.data()));
    Bytes game = randomImage(256, 4);
    EXPECT_FALSE(chainTagOf(game.data()));
}

}  // namespace
