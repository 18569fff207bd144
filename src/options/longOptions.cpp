#include "options/longOptions.h"

#include <cstring>
#include <string_view>

#include "console/console.h"
#include "options/outputOptions.h"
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

// What follows an option's name.
enum class Value {
    none,      // "--name" alone
    required,  // "--name=value" or "--name value"
    joined,    // "--name" or "--name=value": a value only after '=', so that the next
               // argument stays a load group
};

struct LongOption {
    std::string_view name;  // without the leading "--"
    Value value;
    void (*handle)(const char* value, Options& options);  // value: nullptr when none was given
};

constexpr LongOption longOptions[] = {
    {"help",    Value::none,     showHelp},
    {"version", Value::none,     showVersion},
    {"yes",     Value::none,     assumeYes},
    {"stereo",  Value::joined,   setStereo},
    {"invert",  Value::none,     setInvert},
    {"rate",    Value::required, setRate},
    {"format",  Value::required, setFormat},
    {"times",   Value::none,     setTimes},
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
        bool joined = equals != std::string_view::npos;
        if (option.value == Value::none && joined) return 0;  // not this option: an unknown flag
        if (option.value != Value::required || joined) {
            option.handle(joined ? argv[at] + 2 + equals + 1 : nullptr, options);
            return 1;
        }
        if (at + 1 >= argc) fail(Stream::out, "ERROR: --%s needs a value\n", option.name.data());
        option.handle(argv[at + 1], options);
        return 2;
    }
    return 0;
}
