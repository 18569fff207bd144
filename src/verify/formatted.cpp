/*
 * Formats printf arguments into a string by handing them to formattedList as a va_list.
 */
#include "verify/formatted.h"

#include <cstdarg>

#include "console/console.h"

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formattedList(format, args);
    va_end(args);
    return text;
}
