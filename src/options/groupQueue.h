// The load groups of a command line, in order, each distinct text once: the same group
// named twice is converted once. Texts are compared whole, letter case significant.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

struct GroupQueue {
    std::vector<std::string> texts;         // in the order first added
    std::unordered_set<std::string> seen;   // every text in texts, for the equality test
};

// Appends text unless an equal text is queued already; returns whether it did.
bool addGroup(GroupQueue& queue, const std::string& text);
