/*
 * Judges loads from their filled records: the verdict joins the device's tone rule and the margin
 * floor to the record's own checks, while stray counting and the page mean stand apart.
 */
#include "decode/loadRecord.h"

#include <algorithm>

// A negative count means the tone was not measured, so no rule is held against the load.
DeviceRule deviceRuleOf(const LoadRecord& load) { return load.toneBytes < 0 ? DeviceRule{} : toneRuleBroken(load.toneBytes); }

bool countedAsStray(Strays& strays, const LoadRecord& load) {
    if (load.headerRight) return false;
    if (strays.count++ == 0) strays.first = load.at;
    return true;
}

// As the margin is printed, to the whole percent: a record shown at the floor is above it.
bool belowFloor(const Margin& margin) { return margin.measured && margin.percent < floorPercent - 0.5; }

std::optional<double> meanPageMargin(const LoadRecord& load) {
    double sum = 0;
    size_t measured = 0;
    for (const PageRecord& page : load.pages) {
        // Unmeasured pages stay out of the divisor too: 40, unmeasured and 60 give 50.
        if (!page.margin.measured) continue;
        sum += page.margin.percent;
        ++measured;
    }
    if (measured == 0) return std::nullopt;
    return sum / static_cast<double>(measured);
}

bool loadVerified(const LoadRecord& load) {
    // An unmeasured margin is not below the floor, so a raw stream's load can still verify.
    return load.complete() && !load.outOfPhase && !deviceRuleOf(load).breaks() && load.headerReading.first() &&
           !belowFloor(load.margin) && std::all_of(load.pages.begin(), load.pages.end(), [](const PageRecord& page) {
               return page.checksumRight && page.reading.first();
           });
}

