// Files the device cannot take are written as asked, with a warning on standard error that
// says why, and the status is unchanged; --verify verifies no load from them and says why in the
// same words.
#include "testSupport.h"

namespace {

class DeviceLimits : public ScratchTest {};

TEST_F(DeviceLimits, AFileTheDeviceCannotTakeIsWrittenWithAWarningAndVerifiedWithTheSameWords) {
    struct Case { std::vector<std::string> options; std::string warning; };
    const std::string turnedOver = "the zero bit (5 samples) is longer than the one bit (4): the device takes the "
                                   "shorter cycle for a 0, so it reads every bit turned over";
    const std::string alike = "the zero and one bits are both 5 samples long: the device cannot tell them apart";
    const std::string oneSample = "a bit waveform of 1 sample is the mid level alone: the device sees no cycle in it";
    const std::string shortTone =
        "the header tone of 0 bytes is too short for the device to learn the bit lengths from (it needs 8)";
    const Case cases[] = {
        {{"-05", "-14"}, turnedOver},
        {{"-k", "-05", "-14"}, turnedOver},
        {{"-08", "-15"}, "the zero bit (8 samples) is longer than the one bit (5): the device takes the shorter cycle "
                         "for a 0, so it reads every bit turned over"},
        {{"-05", "-15"}, alike},
        {{"-k", "-05", "-15"}, alike},
        {{"-01", "-180"}, oneSample},
        {{"-180", "-01"}, oneSample},
        {{"-k", "-01", "-140"}, oneSample},
        {{"-012", "-113"}, "the one bit (13 samples) is less than 12 % longer than the zero bit (12): the device "
                           "cannot tell them apart reliably"},
        {{"-h0.001"}, shortTone},
        {{"-h0.004"}, "the header tone of 1 bytes is too short for the device to learn the bit lengths from (it needs 8)"},
        {{"-h0.008"}, "the header tone of 4 bytes is too short for the device to learn the bit lengths from (it needs 8)"},
        {{"-k", "-h0.01"}, "the header tone of 4 bytes is too short for the device to learn the bit lengths from (it needs 8)"},
        {{"-h0.01"}, "the header tone of 5 bytes is too short for the device to learn the bit lengths from (it needs 8)"},
        {{"-h0.012"}, "the header tone of 7 bytes is too short for the device to learn the bit lengths from (it needs 8)"},
        {{"-r", "-h0.001"}, shortTone},
        {{"-r", "-k", "-h0.001"}, shortTone},  // a raw stream whose sync byte follows the clearing tone
    };
    writeFile("a.bin", startingImage(4096, 3));
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-d0", "-oa.wav", "a.bin"});
        RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << c.warning;
        EXPECT_EQ(result.err, "romsong: warning: " + c.warning + "\n");
        EXPECT_GT(readFile("a.wav").size(), 4096u) << c.warning;
        RunResult verify = run({"--verify", "a.wav"});
        EXPECT_EQ(verify.status, 1) << c.warning;
        EXPECT_EQ(verify.out.find(": verified"), std::string::npos) << verify.out;
        EXPECT_NE(verify.out.find("a.wav: NOT verified ("), std::string::npos) << verify.out;
        EXPECT_NE(verify.out.find(c.warning), std::string::npos) << c.options[0] << "\n" << verify.out;
        EXPECT_NE(verify.out.find("likely cause: the signal breaks a rule of the load device"), std::string::npos)
            << verify.out;
    }
    // a raw stream's header tone is counted too; 8 bytes of tone are enough
    ASSERT_EQ(run({"-r", "-h0.01", "-d0", "-oa.raw", "a.bin"}).status, 0);
    EXPECT_EQ(run({"--verify", "-d0", "a.raw"}).out,
              "a.raw: NOT verified (load 1: the header tone of 5 bytes is too short for the device to learn the bit "
              "lengths from (it needs 8))\n");
    for (const char* form : {"-oa.wav", "-oa.raw"}) {
        std::vector<std::string> args{"-h0.014", "-d0", form, "a.bin"};
        if (std::string(form) == "-oa.raw") args.insert(args.begin(), "-r");
        RunResult result = run(args);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(run({"--verify", "-d0", form + 2}).status, 0) << form;
    }
    // the table's waveforms, and custom ones a seventh apart or a sample apart (square cycles
    // of 3 and 4 samples read alike on the rising edge), draw no warning and verify
    for (std::vector<std::string> options : {std::vector<std::string>{}, {"-k", "-f4"}, {"-f0"}, {"-07", "-18"}, {"-03", "-14"}, {"-k", "-02", "-13"}}) {
        options.insert(options.end(), {"-d0", "-oa.wav", "a.bin"});
        RunResult result = run(options);
        EXPECT_EQ(result.err, "") << options[0];
        EXPECT_EQ(run({"--verify", "-d0", "a.wav"}).status, 0) << options[0];
    }
}

}  // namespace
