/*
 * Lets a fuzz target run code that prints and ends the process, input after input in one process.
 */
#include "fuzzSupport.h"

#include <cstdio>

#include "console/console.h"

namespace {

[[noreturn]] void throwEnd(int status) { throw ProcessEnded{status}; }

}  // namespace

void prepareFuzzing() {
    // Opened on the first call only, so later inputs reuse the same stream.
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    setConsoleStreams(nowhere, nowhere);
    setProcessEnd(throwEnd);
}

std::vector<std::string> argumentsOf(const uint8_t* data, size_t size) {
    std::vector<std::string> args = {"romsong"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0' || data[i] == '\n') {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    // An empty tail is dropped, but empty arguments between separators stay: "a\n\nb\n" gives "a",
    // "" and "b".
    if (!current.empty()) args.push_back(current);
    return args;
}
