// How a long option is written, for the converter's options and the verifier's alike:
// "--name", "--name=value" or "--name value".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What follows an option's name.
enum class Value {
    none,      // "--name" alone
    required,  // "--name=value" or "--name value"
    joined,    // "--name" or "--name=value": a value only after '=', so that the next
               // argument stays a load group
};

// Whether the argument is "--", which ends the options: what follows is an image or a
// recording even if it begins with '-'.
inline bool endsOptions(std::string_view argument) { return argument == "--"; }

// The option of a table that argv[at] names and where its value stands.
template <typename Option>
struct LongMatch {
    const Option* option = nullptr;
    const char* value = nullptr;  // behind '=' or the next argument; nullptr when none was given
    int arguments = 0;            // argv[at] and the value standing apart
};

// Matches argv[at] against a table of options that each have a `name` (without "--") and
// a `value`; no option when nothing matches.
template <typename Option, size_t count>
LongMatch<Option> matchLongOption(int argc, char** argv, int at, const Option (&table)[count]) {
    std::string_view argument = argv[at];
    if (argument.substr(0, 2) != "--") return {};
    size_t equals = argument.find('=');
    std::string_view name = argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
    for (const Option& option : table) {
        if (option.name != name) continue;
        bool joined = equals != std::string_view::npos;
        if (option.value == Value::none) return joined ? LongMatch<Option>{} : LongMatch<Option>{&option, nullptr, 1};
        if (joined) return {&option, argv[at] + equals + 1, 1};
        if (option.value == Value::joined) return {&option, nullptr, 1};
        return {&option, at + 1 < argc ? argv[at + 1] : nullptr, 2};
    }
    return {};
}

// A known long option, as a refusal and the shell's completion name it.
struct KnownOption {
    std::string_view name;  // without the leading "--"
    bool takesValue;
    Value value;
};

template <typename Option, size_t count>
std::vector<KnownOption> knownOptionsOf(const Option (&table)[count]) {
    std::vector<KnownOption> known;
    for (const Option& option : table) known.push_back({option.name, option.value != Value::none, option.value});
    return known;
}

// What to tell of an argument that begins with "--" and is no option as written: a value
// given to one that takes none ("--yes takes no value; write --yes alone"), else its name
// and the known one it most likely meant ("unknown option --stero (did you mean --stereo?)"),
// else where the options are listed.
std::string longOptionRefusal(std::string_view argument, const std::vector<KnownOption>& known);
