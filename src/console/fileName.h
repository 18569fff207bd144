// The extension of a file name, as the user may write it: "GAME.FLAC" ends in ".flac".
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

// Whether `name` ends in `extension` (written in lower case), in any case.
inline bool endsWithExtension(const std::string& name, const std::string& extension) {
    if (name.size() < extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), name.end() - static_cast<long>(extension.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}
