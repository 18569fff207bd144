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

namespace {

// The option argv[at] names and where its value stands, if it is a long option.
struct Found {
    const LongOption* option = nullptr;
    const char* value = nullptr;  // behind '=' or the next argument, for an option that takes one
    int arguments = 0;
};

Found findLongOption(int argc, char** argv, int at) {
    std::string_view argument = argv[at];
    if (argument.substr(0, 2) != "--") return {};
    size_t equals = argument.find('=');
    std::string_view name = argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
    for (const LongOption& option : longOptions) {
        if (option.name != name) continue;
        if (!option.takesValue) return equals == std::string_view::npos ? Found{&option, nullptr, 1} : Found{};
        if (equals != std::string_view::npos) return {&option, argv[at] + equals + 1, 1};
        return {&option, at + 1 < argc ? argv[at + 1] : nullptr, 2};
    }
    return {};
}

}  // namespace

int longOptionArguments(int argc, char** argv, int at) { return findLongOption(argc, argv, at).arguments; }

int handleLongOption(int argc, char** argv, int at, Options& options) {
    Found found = findLongOption(argc, argv, at);
    if (!found.option) return 0;
    if (found.option->takesValue && !found.value) {
        fail(Stream::out, "ERROR: --%s needs a value\n", found.option->name.data());
    }
    found.option->handle(found.value, options);
    return found.arguments;
}
