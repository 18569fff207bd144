#include "run/outputNames.h"

#include <filesystem>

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
    // The extension starts at the last '.' of the last component; a leading '.' is not one.
    size_t dot = path.rfind('.');
    return dot == std::string::npos || dot <= lastPart ? path : path.substr(0, dot);
}

namespace {

// Below a prefix the base name keeps its folders, but none of its ".." leads out of the
// prefix's folder: the name is made lexically normal, and what still climbs, or roots it,
// is dropped ("roms/../../g" becomes "g").
std::string heldUnderPrefix(const std::string& base) {
    std::filesystem::path kept;
    for (const auto& part : std::filesystem::path(base).lexically_normal()) {
        if (part == ".." || part == "." || part.empty() || part == "/") continue;
        kept /= part;
    }
    return kept.string();
}

bool namesFolder(const std::string& name) { return !name.empty() && name.back() == '/'; }

}  // namespace

std::string outputNameOf(const std::string& baseName, const Options& options) {
    if (options.toStdout) return "";
    // A prefix ending in '/' is a folder, for one group as for many.
    std::string prefix = options.groups.size() >= 2 ? options.outPrefix : namesFolder(options.outName) ? options.outName : "";
    if (!prefix.empty()) return prefix + heldUnderPrefix(baseName) + ".wav";
    if (options.groups.size() >= 2) return baseName + ".wav";
    return options.outName.empty() ? baseName + ".wav" : options.outName;
}

std::string shownOutputName(const std::string& baseName, const Options& options) {
    if (!options.toStdout) return outputNameOf(baseName, options);
    return options.outName == "-" ? "(standard output)" : options.outName;
}
