// The queue of load groups, one node per distinct group text, in command-line order.
#pragma once

#include <string>

struct QNode {
    std::string fileName;  // the load-group argument unchanged, at most 255 characters
    QNode* next = nullptr;
};

QNode* qalloc();
// Appends text unless an equal text is queued already; counts only what it appends.
// Returns the queue's first node.
QNode* addq(QNode* queue, const std::string& text, int& count);
// Frees the node and returns the one after it (none for none).
QNode* delq(QNode* node);
void clearq(QNode* queue);
// A new queue holding the texts of the given one; adds what it appends to count.
QNode* qdup(const QNode* queue, int& count);
// Prints "FileName: %s" with each text, front to back.
void qprint(const QNode* queue);
