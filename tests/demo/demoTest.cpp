// The demo image the repo carries is the one its listing makes, and converts as a 2K image.
#include "testSupport.h"

#include <fstream>

namespace {

class Demo : public ScratchTest {};

TEST_F(Demo, ListingMakesTheCarriedImage) {
    std::string command = std::string(MAKEDEMO_BINARY) + " '" + path("made.bin").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream carried(std::string(SOURCE_DIR) + "/demo/demo.bin", std::ios::binary);
    Bytes demo((std::istreambuf_iterator<char>(carried)), std::istreambuf_iterator<char>());
    EXPECT_EQ(readFile("made.bin"), demo);
    ASSERT_EQ(demo.size(), 2048u);
    EXPECT_EQ(le32(demo, 0x7FC), 0xF800F800u) << "reset and break vectors at $F800";

    writeFile("demo.bin", demo);
    ASSERT_EQ(run({"-r", "-d0", "demo.bin"}).status, 0);
    // pages 1 to 6 hold nothing but 0xFF and are left out; start $F800, scheme 2K
    std::vector<Load> loads = parseLoads(streamOf(readFile("demo.wav")), {2});
    EXPECT_EQ(slice(loads[0].header, 0, 4), hexBytes("00 F8 CA 02"));
    EXPECT_EQ(loads[0].pages[1][0], 0x1C) << "page 7 of bank 0";
}

}  // namespace
