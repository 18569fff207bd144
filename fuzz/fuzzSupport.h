// What both fuzz targets share: an end of the process that returns to the target, and a
// console that prints nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ProcessEnded {
    int status;
};

// Silences the console and makes every end of the process throw ProcessEnded.
void prepareFuzzing();
// Splits data at NUL and newline bytes into arguments behind the program name.
std::vector<std::string> argumentsOf(const uint8_t* data, size_t size);
