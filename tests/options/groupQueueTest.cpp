// The queue of load groups: an equal text is queued once, in the order first added.
#include <gtest/gtest.h>

#include "options/groupQueue.h"

namespace {

TEST(Queue, AddRefusesEqualTextsAndKeepsTheOrder) {
    struct Step { const char* text; bool added; };
    GroupQueue queue;
    for (const Step& step : {Step{"a.bin", true}, Step{"b.bin", true}, Step{"a.bin", false}, Step{"a.bin+b.bin", true},
                             Step{"A.bin", true}, Step{"./a.bin", true}}) {
        EXPECT_EQ(addGroup(queue, step.text), step.added) << step.text;
    }
    // group texts are compared whole and letter case counts: no other normalisation
    EXPECT_EQ(queue.texts, (std::vector<std::string>{"a.bin", "b.bin", "a.bin+b.bin", "A.bin", "./a.bin"}));
}

}  // namespace
