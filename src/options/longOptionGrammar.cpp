#include "options/longOptionGrammar.h"

#include <algorithm>

namespace {

// The name of a long option argument: what stands between "--" and any '='.
std::string_view nameIn(std::string_view argument) {
    size_t equals = argument.find('=');
    return argument.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
}

// How many single-character edits (insert, delete, replace, swap two neighbours) turn a into b.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The known option a mistyped name most likely meant: the one a name begins (--keep for
// --keep-going), else the closest within two edits; nullptr when none is near.
const KnownOption* nearestTo(std::string_view name, const std::vector<KnownOption>& known) {
    const KnownOption* nearest = nullptr;
    size_t best = 3;
    for (const KnownOption& option : known) {
        if (name.size() >= 3 && option.name.substr(0, name.size()) == name) return &option;
        size_t distance = editDistance(name, option.name);
        if (distance < best && distance < name.size()) {
            best = distance;
            nearest = &option;
        }
    }
    return nearest;
}

}  // namespace

std::string longOptionRefusal(std::string_view argument, const std::vector<KnownOption>& known) {
    std::string name(nameIn(argument));
    for (const KnownOption& option : known) {
        if (option.name == name && !option.takesValue) return "--" + name + " takes no value; write --" + name + " alone";
    }
    std::string refusal = "unknown option --" + name;
    if (const KnownOption* nearest = nearestTo(name, known)) return refusal + " (did you mean --" + std::string(nearest->name) + "?)";
    return refusal + "; romsong --help lists the options";
}
