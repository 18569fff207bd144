/*
 * Turns a group's failure into an exception caught around its conversion, so that the run can go
 * on, and sums up the outcomes.
 */
#include "run/keepGoing.h"

#include "console/console.h"

namespace {

// What fail throws while a group may fail on its own: the text it printed.
struct GroupFailed {
    std::string message;
};

[[noreturn]] void throwGroupFailed(const char* message) { throw GroupFailed{message}; }

}  // namespace

void convertRecoverably(bool keepGoing, GroupRecord& record, const std::function<void()>& convert) {
    if (!keepGoing) {
        convert();
        return;
    }
    setFailureHandler(throwGroupFailed);
    try {
        convert();
    } catch (const GroupFailed& failure) {
        record.status = GroupStatus::failed;
        // Trailing newlines are cut; for a text of nothing else, find_last_not_of gives npos, and
        // npos + 1 wraps to 0, leaving an empty message.
        record.message = failure.message.substr(0, failure.message.find_last_not_of('\n') + 1);
        // The samples and loads gathered so far belong to an output that was dropped.
        record.samples = 0;
        record.images.clear();
    }
    // Failures outside a group's conversion must end the process again.
    setFailureHandler(nullptr);
}

std::string summaryLine(const std::vector<GroupRecord>& records) {
    return formatted("%zu converted, %zu skipped, %zu failed\n", countOf(records, GroupStatus::converted),
                     countOf(records, GroupStatus::skipped), countOf(records, GroupStatus::failed));
}

int collectionStatus(const std::vector<GroupRecord>& records) { return countOf(records, GroupStatus::failed) ? 1 : 0; }
