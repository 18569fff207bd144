/*
 * Inserting into `seen` first decides whether `texts` grows, keeping both in step.
 */
#include "options/groupQueue.h"

bool addGroup(GroupQueue& queue, const std::string& text) {
    if (!queue.seen.insert(text).second) return false;
    queue.texts.push_back(text);
    return true;
}
