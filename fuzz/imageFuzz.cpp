// Any bytes of any length as an image, through analysis and the whole stream writer. The
// first byte chooses device, rate, speed, raw output, forced pages, detail and whether
// the image is sent twice as a multiload group; the output goes to /dev/null.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzzSupport.h"
#include "options/parseOptions.h"
#include "run/run.h"

namespace {

std::string imagePath() {
    static const std::string path = [] {
        auto folder = std::filesystem::temp_directory_path() / ("romsong-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        return (folder / "image.bin").string();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    prepareFuzzing();
    uint8_t choice = data[0];
    const std::string image = imagePath();
    if (std::FILE* file = std::fopen(image.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    std::vector<std::string> args = {"romsong", "-o/dev/null", "-h0.05"};
    if (choice & 1) args.push_back("-ts");
    if (choice & 2) args.push_back("-k");
    if (choice & 4) args.push_back("-r");
    if (choice & 8) args.push_back("-p");
    args.push_back("-f" + std::to_string(choice >> 4 & 3));
    args.push_back(choice & 0x40 ? "-d3" : "-d1");
    args.push_back(choice & 0x80 ? image + "+" + image : image);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    try {
        convertGroups(parseOptions(static_cast<int>(args.size()), argv.data()));
    } catch (const ProcessEnded&) {
    }
    return 0;
}
