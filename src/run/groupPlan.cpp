#include "run/groupPlan.h"

#include "run/outputNames.h"

std::vector<GroupPlan> planGroups(const Options& options) {
    std::vector<GroupPlan> plans;
    for (const std::string& text : options.groups) {
        GroupPlan& plan = plans.emplace_back();
        plan.number = plans.size();
        plan.text = text;
        plan.images = imageNames(text);
        plan.baseName = baseNameOf(text);
        plan.outputName = outputNameOf(text, options);
        plan.shownName = shownOutputName(text, options);
        plan.place = placeOutput(options.toStdout ? "-" : plan.outputName);
    }
    return plans;
}
