// Files the device cannot take are written as asked, with a warning on standard error that
// says why, and the status is unchanged; the verifier finds no load in them.
#include "testSupport.h"

namespace {

class DeviceLimits : public ScratchTest {};

TEST_F(DeviceLimits, AFileTheDeviceCannotTakeIsWrittenWithAWarning) {
    struct Case { std::vector<std::string> options; std::string warning; };
    const Case cases[] = {
        {{"-05", "-14"}, "the zero bit (5 samples) is longer than the one bit (4): the device takes the shorter "
                         "cycle for a 0, so it reads every bit turned over"},
        {{"-05", "-15"}, "the zero and one bits are both 5 samples long: the device cannot tell them apart"},
        {{"-01", "-180"}, "a bit waveform of 1 sample is the mid level alone: the device sees no cycle in it"},
        {{"-012", "-113"}, "the one bit (13 samples) is less than 12 % longer than the zero bit (12): the device "
                           "cannot tell them apart reliably"},
        {{"-h0.001"}, "the header tone of 0 bytes is too short for the device to learn the bit lengths from (it needs 8)"},
        {{"-r", "-h0.001"}, "the header tone of 0 bytes is too short for the device to learn the bit lengths from (it needs 8)"},
    };
    writeFile("a.bin", startingImage(4096, 3));
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-d0", "-oa.wav", "a.bin"});
        RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << c.warning;
        EXPECT_EQ(result.err, "romsong: warning: " + c.warning + "\n");
        EXPECT_GT(readFile("a.wav").size(), 4096u) << c.warning;
        if (c.options[0] != "-r") {
            EXPECT_EQ(run({"--verify", "-d0", "a.wav"}).status, 1) << c.warning;
        }
    }
    // the verifier says why in the converter's words where the header tone shows it
    ASSERT_EQ(run({"-012", "-113", "-d0", "-oa.wav", "a.bin"}).status, 0);
    EXPECT_EQ(run({"--verify", "-d0", "a.wav"}).out,
              "a.wav: NOT verified (no load found: the one bit (13 samples) is less than 12 % longer than the zero bit "
              "(12): the device cannot tell them apart reliably)\n");
    ASSERT_EQ(run({"-08", "-15", "-d0", "-oa.wav", "a.bin"}).status, 0);
    EXPECT_NE(run({"--verify", "-d0", "a.wav"}).out.find(
                  "a.wav: NOT verified (no load found: the zero bit (8 samples) is longer than the one bit (5): the "
                  "device takes the shorter cycle for a 0, so it reads every bit turned over"),
              std::string::npos);
    // the table's waveforms, and custom ones a seventh apart, draw no warning
    for (std::vector<std::string> options : {std::vector<std::string>{}, {"-k", "-f4"}, {"-f0"}, {"-07", "-18"}}) {
        options.insert(options.end(), {"-d0", "-oa.wav", "a.bin"});
        RunResult result = run(options);
        EXPECT_EQ(result.err, "") << options[0];
        EXPECT_EQ(run({"--verify", "-d0", "a.wav"}).status, 0) << options[0];
    }
}

}  // namespace
