#include "console/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

std::FILE* consoleOut = stdout;  // stdout, or stderr while the data itself takes stdout
std::FILE* errorOut = stderr;
void (*exitProcess)(int status) = std::exit;

std::function<void()> failureCleanUp;
void (*failureHandler)(const char* message) = nullptr;

// Each clean-up runs once: it is taken out before it runs.
void runCleanUp() {
    std::function<void()> cleanUp = std::move(failureCleanUp);
    failureCleanUp = nullptr;
    if (cleanUp) cleanUp();
}

// A console that cannot be written ends the run as a failed write would: the unfinished
// output is dropped, so nothing half done is left behind.
void checkConsole(int printed) {
    if (printed >= 0) return;
    int error = errno;
    runCleanUp();
    if (consoleOut != errorOut) std::fprintf(errorOut, "romsong: the console: %s\n", std::strerror(error));
    std::fflush(errorOut);
    exitProcess(1);
    std::abort();
}

// What the console printed goes out before a line on the error stream, so that where both
// streams reach one place (2>&1, a terminal) the lines stand in the order they were made.
void sendConsoleAhead() {
    if (consoleOut != errorOut) std::fflush(consoleOut);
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

constexpr int liveLineWidth = 60;

void drawLiveLine(const std::string& text) {
    say("\r%-*s", liveLineWidth, text.c_str());
    flushConsole();
}

void clearLiveLine() { say("\r%*s\r", liveLineWidth, ""); }

bool consoleDelivered() { return std::fflush(consoleOut) == 0 && !std::ferror(consoleOut); }

void sayError(const char* format, ...) {
    sendConsoleAhead();
    va_list args;
    va_start(args, format);
    std::vfprintf(errorOut, format, args);
    va_end(args);
    std::fflush(errorOut);
}

void bufferConsole(bool terminal) {
    static char buffer[1 << 13];
    std::setvbuf(stdout, buffer, terminal ? _IOLBF : _IOFBF, sizeof buffer);
}

void moveConsoleToErrorStream() { consoleOut = errorOut; }

void setConsoleStreams(std::FILE* console, std::FILE* errors) {
    consoleOut = console;
    errorOut = errors;
}

void setProcessEnd(void (*end)(int status)) { exitProcess = end; }

void onFailure(std::function<void()> cleanUp) { failureCleanUp = std::move(cleanUp); }

void endProcess(int status) {
    bool written = consoleDelivered();
    std::fflush(errorOut);
    exitProcess(status == 0 && !written ? 1 : status);
    std::abort();  // a replaced exitProcess must not return
}

namespace {

// The message is formatted before the clean-up runs and the variable arguments are done
// with before a handler may throw past them. `after` is the line that follows on the error
// stream (a reason or a hint), or empty.
[[noreturn]] void failWith(const std::string& after, Stream stream, const std::string& message) {
    runCleanUp();
    // Written whole: a message may hold a NUL (the letter of a lone "-").
    std::fwrite(message.data(), 1, message.size(), stream == Stream::err ? errorOut : consoleOut);
    sendConsoleAhead();
    std::fputs(after.c_str(), errorOut);
    if (failureHandler) failureHandler((message + after).c_str());
    endProcess(1);
}

}  // namespace

void fail(Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formattedList(format, args);
    va_end(args);
    failWith("", stream, message);
}

void failWithHint(const std::string& hint, Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formattedList(format, args);
    va_end(args);
    failWith(hint.empty() ? "" : "romsong: " + hint + "\n", stream, message);
}

void failWithReason(const char* file, int error, Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = formattedList(format, args);
    va_end(args);
    failWith(std::string("romsong: ") + file + ": " + std::strerror(error) + "\n", stream, message);
}

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formattedList(format, args);
    va_end(args);
    return text;
}

std::string formattedList(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void setFailureHandler(void (*handler)(const char* message)) { failureHandler = handler; }
