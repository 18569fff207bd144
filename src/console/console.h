// The console: everything the program prints goes through these helpers, so that a test
// can capture it and -o- can move it off standard output. Nothing below this includes
// another part of the program.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

#define ROMSONG_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Progress and status text on the console stream.
void say(const char* format, ...) ROMSONG_PRINTF(1, 2);
// Sends what the console stream holds now, so that a meter moves on a terminal.
void flushConsole();
// Sends what the console stream holds and tells whether everything it was given got
// there, without ending the run when it did not.
bool consoleDelivered();
// A line that shows what is going on, drawn over the one before it and sent at once so
// that it moves on a terminal; padded to cover a longer line before, since the console
// may be no terminal.
void drawLiveLine(const std::string& text);
// Blanks the live line and leaves the cursor at its start.
void clearLiveLine();
// Text for the error stream, sent at once.
void sayError(const char* format, ...) ROMSONG_PRINTF(1, 2);

enum class Stream { out, err };

// Prints a one-line message on the named stream and ends the process with status 1,
// after the clean-up registered with onFailure (an unfinished output file is dropped).
[[noreturn]] void fail(Stream stream, const char* format, ...) ROMSONG_PRINTF(2, 3);
// As fail, then one more line on the error stream with the file's name and the system's
// reason: "romsong: wav/x.wav: No such file or directory".
[[noreturn]] void failWithReason(const char* file, int error, Stream stream, const char* format, ...)
    ROMSONG_PRINTF(4, 5);
// As fail, then one more line on the error stream that says what to do, "romsong: " and
// the hint: "romsong: -f takes one digit joined to the letter, as in -f2".
[[noreturn]] void failWithHint(const std::string& hint, Stream stream, const char* format, ...) ROMSONG_PRINTF(3, 4);
// Registers what fail runs before it prints; one clean-up at a time, run at most once
// (nullptr: none).
void onFailure(std::function<void()> cleanUp);
// What fail does in place of ending the process once it has cleaned up and printed: a run
// that goes on past a failed part sets a handler that throws, and gets the printed text
// (every line of it). The handler must not return; nullptr ends the process again.
void setFailureHandler(void (*handler)(const char* message));

// Ends the process with the given status after flushing the console. A console that could
// not be written (a full disk, a closed pipe) turns a status of 0 into 1: what the user
// was to be told was lost.
[[noreturn]] void endProcess(int status);

// Gives standard output a buffer that holds the longest text the program prints at once
// (the help), so that a console that cannot be written is found when that text is sent
// whole and the command ends with its own status; a terminal still gets each line as it
// ends. Called before anything is printed, with whether standard output is a terminal.
void bufferConsole(bool terminal);
// Console text goes to the error stream from now on: the data itself takes standard output.
void moveConsoleToErrorStream();
// Where the console and the error text go (standard output and standard error unless a
// test or a harness says otherwise).
void setConsoleStreams(std::FILE* console, std::FILE* errors);
// How the process ends (std::exit unless a harness replaces it with one that throws).
void setProcessEnd(void (*end)(int status));

// printf into a string, for messages and reports that are built before they are printed.
std::string formatted(const char* format, ...) ROMSONG_PRINTF(1, 2);
std::string formattedList(const char* format, va_list args);
