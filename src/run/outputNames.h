// How a load group's text names its images and its output file.
#pragma once

#include <string>
#include <vector>

#include "options/options.h"

// The images of a group text: the pieces between '+' signs, empty pieces skipped.
std::vector<std::string> imageNames(const std::string& groupText);
// The group's base name: its first image's path without the last component's extension.
std::string baseNameOf(const std::string& groupText);
// The name of the output file of the group of this base name ("" when it goes to standard output).
std::string outputNameOf(const std::string& baseName, const Options& options);
// The output's name as the user knows it, in the status line and in messages.
std::string shownOutputName(const std::string& baseName, const Options& options);
