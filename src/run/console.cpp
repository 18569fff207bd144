/*
 * Formats messages onto two replaceable streams, and ends the process through one path that fail
 * shares with endProcess.
 */
#include "run/console.h"

#include <cstdarg>
#include <cstdlib>

#include "signal/container.h"

std::FILE* consoleOut = stdout;
std::FILE* errorOut = stderr;
bool consoleMuted = false;
void (*exitProcess)(int status) = std::exit;

void say(const char* format, ...) {
    // Only say heeds consoleMuted: sayError and fail still print during a silent pass.
    if (consoleMuted) return;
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

void endProcess(int status) {
    // Flushed here because a replaced exitProcess may throw, and then no normal exit flushes the
    // streams.
    std::fflush(consoleOut);
    std::fflush(errorOut);
    exitProcess(status);
    std::abort();  // a replaced exitProcess must not return
}

void fail(Stream stream, const char* format, ...) {
    abandonOutput();
    va_list args;
    va_start(args, format);
    std::vfprintf(stream == Stream::err ? errorOut : consoleOut, format, args);
    va_end(args);
    endProcess(1);
}
