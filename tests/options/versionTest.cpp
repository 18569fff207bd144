// The version has one home, the project's version in CMakeLists.txt: --version and the
// manual page the build makes both say it.
#include "testSupport.h"

#include <fstream>

namespace {

class Version : public ScratchTest {};

TEST_F(Version, TheProgramAndItsManualPageSayTheProjectsVersion) {
    const std::string name = std::string("romsong ") + PROJECT_VERSION;
    RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, name + "\n");
    std::ifstream manual(BUILD_DIR "/romsong.1");
    std::string title;
    std::getline(manual, title);
    EXPECT_NE(title.find("\"" + name + "\""), std::string::npos) << title;
}

}  // namespace
