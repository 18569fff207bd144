// Each load group as the run will convert it, worked out once after the options are read:
// the guards, the conversion, the records and the playlist all take it from here.
#pragma once

#include <string>
#include <vector>

#include "options/options.h"
#include "platform/platform.h"

struct GroupPlan {
    size_t number = 0;                // its place among the groups, from 1
    std::string text;                 // the group as given on the command line
    std::vector<std::string> images;  // its images, in order
    std::string baseName;             // its first image's path less the last extension
    std::string outputName;           // the output file's name ("" on standard output)
    std::string shownName;            // the output's name in the status line and messages
    OutputPlace place;                // where its bytes go
};

std::vector<GroupPlan> planGroups(const Options& options);
