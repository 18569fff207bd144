#include "console/console.h"

#include <cstdarg>
#include <cstdlib>

std::FILE* consoleOut = stdout;
std::FILE* errorOut = stderr;
void (*exitProcess)(int status) = std::exit;

namespace {

void (*failureCleanUp)() = nullptr;

}  // namespace

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(consoleOut, format, args);
    va_end(args);
}

void sayError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(errorOut, format, args);
    va_end(args);
}

void onFailure(void (*cleanUp)()) { failureCleanUp = cleanUp; }

void endProcess(int status) {
    std::fflush(consoleOut);
    std::fflush(errorOut);
    exitProcess(status);
    std::abort();  // a replaced exitProcess must not return
}

void fail(Stream stream, const char* format, ...) {
    if (failureCleanUp) failureCleanUp();
    va_list args;
    va_start(args, format);
    std::vfprintf(stream == Stream::err ? errorOut : consoleOut, format, args);
    va_end(args);
    endProcess(1);
}
