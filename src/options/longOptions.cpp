#include "options/longOptions.h"

#include <cstring>
#include <string_view>

#include "console/console.h"
#include "options/usage.h"

namespace {

void showHelp(const char*, Options&) {
    printUsage();
    printLongOptions();
    endProcess(0);
}

void showVersion(const char*, Options&) {
    say("romsong %s\n", programVersion);
    endProcess(0);
}

void assumeYes(const char*, Options& options) { options.assumeYes = true; }

struct LongOption {
    std::string_view name;  // without the leading "--"
    bool takesValue;
    void (*handle)(const char* value, Options& options);
};

constexpr LongOption longOptions[] = {
    {"help", false, showHelp},
    {"version", false, showVersion},
    {"yes", false, assumeYes},
};

}  // namespace

int handleLongOption(int argc, char** argv, int at, Options& options) {
    std::string_view argument = argv[at];
    if (argument.substr(0, 2) != "--") return 0;
    std::string_view rest = argument.substr(2);
    size_t equals = rest.find('=');
    std::string_view name = rest.substr(0, equals);
    for (const LongOption& option : longOptions) {
        if (option.name != name) continue;
        if (!option.takesValue) {
            if (equals != std::string_view::npos) return 0;  // not this option: an unknown flag
            option.handle(nullptr, options);
            return 1;
        }
        if (equals != std::string_view::npos) {
            option.handle(argv[at] + 2 + equals + 1, options);
            return 1;
        }
        if (at + 1 >= argc) fail(Stream::out, "ERROR: --%s needs a value\n", option.name.data());
        option.handle(argv[at + 1], options);
        return 2;
    }
    return 0;
}
