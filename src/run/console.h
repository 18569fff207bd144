// Console output and the end of the process. Everything the program prints goes through
// these helpers, so that a test can capture it and -o- can move it off standard output.
#pragma once

#include <cstdio>

// Where "standard output" messages go: stdout, or stderr while the data itself goes to stdout.
extern std::FILE* consoleOut;
// Where standard-error messages go.
extern std::FILE* errorOut;
// While set, say() prints nothing (the measuring pass of a piped group runs silently).
extern bool consoleMuted;

#define ROMSONG_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Progress and status text on the console stream.
void say(const char* format, ...) ROMSONG_PRINTF(1, 2);
// Text for standard error.
void sayError(const char* format, ...) ROMSONG_PRINTF(1, 2);

enum class Stream { out, err };

// Prints a one-line message on the named stream and ends the process with status 1.
// An unfinished output file is removed first, so no half-written file is left behind.
[[noreturn]] void fail(Stream stream, const char* format, ...) ROMSONG_PRINTF(2, 3);

// Ends the process with the given status after flushing the console.
[[noreturn]] void endProcess(int status);

// How the process ends; a test harness may replace it with one that throws.
extern void (*exitProcess)(int status);
