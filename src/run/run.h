// The conversion run: every queued load group into one output file, one load per image.
#pragma once

#include <string>
#include <vector>

#include "options/parms.h"

// Runs the whole conversion for the command line; returns the exit status.
int runConversion(int argc, char** argv);
// Converts every group queued in parms, emptying the queue; returns the exit status.
int convertGroups(Parms& parms);

// The images of a group text: the pieces between '+' signs, empty pieces skipped.
std::vector<std::string> imageNames(const std::string& groupText);
// The group's base name: its first image's path without the last component's extension.
std::string baseNameOf(const std::string& groupText);
// The name of the group's output file ("" when it goes to standard output).
std::string outputNameOf(const std::string& groupText, const Parms& parms);
