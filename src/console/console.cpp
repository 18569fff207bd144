#include "console/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

std::FILE* consoleOut = stdout;  // stdout, or stderr while the data itself takes stdout
std::FILE* errorOut = stderr;
void (*exitProcess)(int status) = std::exit;

void (*failureCleanUp)() = nullptr;

// A console that cannot be written ends the run as a failed write would: the unfinished
// output is dropped, so nothing half done is left behind.
void checkConsole(int printed) {
    if (printed >= 0) return;
    int error = errno;
    if (failureCleanUp) failureCleanUp();
    if (consoleOut != errorOut) std::fprintf(errorOut, "romsong: the console: %s\n", std::strerror(error));
    std::fflush(errorOut);
    exitProcess(1);
    std::abort();
}

}  // namespace

void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int printed = std::vfprintf(consoleOut, format, args);
    va_end(args);
    checkConsole(printed);
}

void flushConsole() { checkConsole(std::fflush(consoleOut) == 0 ? 0 : -1); }

void sayError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(errorOut, format, args);
    va_end(args);
    std::fflush(errorOut);
}

void moveConsoleToErrorStream() { consoleOut = errorOut; }

void setConsoleStreams(std::FILE* console, std::FILE* errors) {
    consoleOut = console;
    errorOut = errors;
}

void setProcessEnd(void (*end)(int status)) { exitProcess = end; }

void onFailure(void (*cleanUp)()) { failureCleanUp = cleanUp; }

void endProcess(int status) {
    bool written = std::fflush(consoleOut) == 0 && !std::ferror(consoleOut);
    std::fflush(errorOut);
    exitProcess(status == 0 && !written ? 1 : status);
    std::abort();  // a replaced exitProcess must not return
}

namespace {

[[noreturn]] void failWith(const char* file, int error, Stream stream, const char* format, va_list args) {
    if (failureCleanUp) failureCleanUp();
    std::vfprintf(stream == Stream::err ? errorOut : consoleOut, format, args);
    if (file) std::fprintf(errorOut, "romsong: %s: %s\n", file, std::strerror(error));
    endProcess(1);
}

}  // namespace

void fail(Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    failWith(nullptr, 0, stream, format, args);
}

void failWithReason(const char* file, int error, Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    failWith(file, error, stream, format, args);
}
