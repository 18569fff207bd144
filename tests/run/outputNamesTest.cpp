// How a group's text and -o name its output: the base name loses the last extension of
// its file name only, and below a prefix no ".." climbs out of it.
#include <gtest/gtest.h>

#include "options/parseOptions.h"
#include "run/outputNames.h"

namespace {

struct Naming {
    std::vector<std::string> args;  // the command line after the program's name
    std::string group;              // the group whose output is named
    std::string output;             // its output file ("" on standard output)
    std::string shown;              // the name the status line shows
};

Options parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "romsong");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

class OutputNames : public ::testing::TestWithParam<Naming> {};

TEST_P(OutputNames, NameTheFileTheUserExpects) {
    const Naming& c = GetParam();
    Options options = parsed(c.args);
    EXPECT_EQ(outputNameOf(baseNameOf(c.group), options), c.output);
    EXPECT_EQ(shownOutputName(baseNameOf(c.group), options), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Run, OutputNames, ::testing::Values(
    // one group, no -o: the base name and ".wav"
    Naming{{"Ms. Pac-Man (USA).bin"}, "Ms. Pac-Man (USA).bin", "Ms. Pac-Man (USA).wav", "Ms. Pac-Man (USA).wav"},
    Naming{{"game.a26.bin"}, "game.a26.bin", "game.a26.wav", "game.a26.wav"},
    Naming{{"noext"}, "noext", "noext.wav", "noext.wav"},
    Naming{{".hidden"}, ".hidden", ".hidden.wav", ".hidden.wav"},
    Naming{{"roms/.hidden"}, "roms/.hidden", "roms/.hidden.wav", "roms/.hidden.wav"},
    Naming{{"roms.v2/demo"}, "roms.v2/demo", "roms.v2/demo.wav", "roms.v2/demo.wav"},
    Naming{{"a.bin+b.bin"}, "a.bin+b.bin", "a.wav", "a.wav"},
    Naming{{"+a.bin+"}, "+a.bin+", "a.wav", "a.wav"},
    // one group, -o: the name itself, or a folder that holds the base name
    Naming{{"-otape.out", "a.bin"}, "a.bin", "tape.out", "tape.out"},
    Naming{{"-oout/", "roms/a.bin"}, "roms/a.bin", "out/roms/a.wav", "out/roms/a.wav"},
    Naming{{"-o-", "a.bin"}, "a.bin", "", "(standard output)"},
    Naming{{"-o/dev/stdout", "a.bin"}, "a.bin", "", "/dev/stdout"},
    // several groups: -o is a prefix of each base name
    Naming{{"Mr. Do! (USA).bin", "Mr. Do's Castle (USA).bin"}, "Mr. Do's Castle (USA).bin", "Mr. Do's Castle (USA).wav",
           "Mr. Do's Castle (USA).wav"},
    Naming{{"-oout_", "a.bin", "b.bin"}, "b.bin", "out_b.wav", "out_b.wav"},
    Naming{{"-oout/", "/abs/x.bin", "b.bin"}, "/abs/x.bin", "out/abs/x.wav", "out/abs/x.wav"},
    Naming{{"-oout/", "roms/../../g.bin", "b.bin"}, "roms/../../g.bin", "out/g.wav", "out/g.wav"},
    Naming{{"-oout/", "./roms/../h.bin", "b.bin"}, "./roms/../h.bin", "out/h.wav", "out/h.wav"},
    Naming{{"../up/c.bin", "b.bin"}, "../up/c.bin", "../up/c.wav", "../up/c.wav"}));

}  // namespace
