// The option parser on any command line: every argument split from the input. Only the
// parser runs, so no file named by the input is ever opened or written.
#include "fuzzSupport.h"
#include "options/parseOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepareFuzzing();
    std::vector<std::string> args = argumentsOf(data, size);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    try {
        parseOptions(static_cast<int>(args.size()), argv.data());
    } catch (const ProcessEnded&) {
    }
    return 0;
}
