#include "verify/findings.h"

#include <algorithm>

bool loadVerified(const LoadRecord& load) {
    return load.complete() && !load.outOfPhase &&
           std::all_of(load.pages.begin(), load.pages.end(), [](const PageRecord& page) { return page.checksumRight; });
}

WorstCycle worstCycleOf(const RecordingReport& report) {
    WorstCycle worst;
    for (size_t i = 0; i < report.loads.size(); ++i) {
        const LoadRecord& load = report.loads[i];
        if (load.margin.measured && load.margin.percent < worst.margin.percent) {
            worst = {static_cast<int>(i), load.worstRecord, load.margin};
        }
    }
    return worst;
}
