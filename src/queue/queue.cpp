/*
 * Keeps a singly linked list of distinct texts that the caller owns and frees with clearq; addq
 * may create the first node, so its result must replace the caller's pointer.
 */
#include "queue/queue.h"

#include "run/console.h"

QNode* qalloc() { return new QNode; }

QNode* addq(QNode* queue, const std::string& text, int& count) {
    // link holds the address of the pointer to fill, so an empty queue needs no special case.
    QNode** link = &queue;
    for (; *link; link = &(*link)->next) {
        if ((*link)->fileName == text) return queue;
    }
    QNode* node = qalloc();
    node->fileName = text;
    *link = node;
    ++count;
    return queue;
}

QNode* delq(QNode* node) {
    if (!node) return nullptr;
    QNode* next = node->next;
    delete node;
    return next;
}

void clearq(QNode* queue) {
    while (queue) queue = delq(queue);
}

QNode* qdup(const QNode* queue, int& count) {
    QNode* copy = nullptr;
    for (; queue; queue = queue->next) copy = addq(copy, queue->fileName, count);
    return copy;
}

void qprint(const QNode* queue) {
    for (; queue; queue = queue->next) say("FileName: %s\n", queue->fileName.c_str());
}
