#include "run/outputNames.h"

std::vector<std::string> imageNames(const std::string& groupText) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= groupText.size()) {
        size_t plus = groupText.find('+', start);
        if (plus == std::string::npos) plus = groupText.size();
        if (plus > start) names.push_back(groupText.substr(start, plus - start));
        start = plus + 1;
    }
    return names;
}

std::string baseNameOf(const std::string& groupText) {
    std::vector<std::string> names = imageNames(groupText);
    if (names.empty()) return "";
    const std::string& path = names.front();
    size_t lastPart = path.rfind('/');
    lastPart = lastPart == std::string::npos ? 0 : lastPart + 1;
    // The extension starts at the first '.' of the last component; a leading '.' is not one.
    size_t dot = path.find('.', lastPart + 1);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

namespace {

// Below a prefix the base name keeps its folders but not the leading ./ and ../ that
// would lead out of the prefix's folder.
std::string withoutLeadingDots(std::string name) {
    while (true) {
        if (name.rfind("./", 0) == 0) {
            name.erase(0, 2);
        } else if (name.rfind("../", 0) == 0) {
            name.erase(0, 3);
        } else {
            return name;
        }
    }
}

}  // namespace

std::string outputNameOf(const std::string& groupText, const Options& options) {
    if (options.toStdout) return "";
    if (options.groups.size() >= 2) {
        std::string base = baseNameOf(groupText);
        if (!options.outPrefix.empty()) base = withoutLeadingDots(base);
        return options.outPrefix + base + ".wav";
    }
    return options.outName.empty() ? baseNameOf(groupText) + ".wav" : options.outName;
}

std::string shownOutputName(const std::string& groupText, const Options& options) {
    if (!options.toStdout) return outputNameOf(groupText, options);
    return options.outName == "-" ? "(standard output)" : options.outName;
}
