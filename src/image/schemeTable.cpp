/*
 * Looks a scheme name up in the table, ignoring letter case, and returns its row index.
 */
#include "image/schemeTable.h"

#include <cctype>

namespace {

bool sameNameIgnoringCase(const char* a, std::string_view b) {
    size_t i = 0;
    for (; i < b.size() && a[i]; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    // Both must end together, so "F8" does not match "F8SC".
    return a[i] == '\0' && i == b.size();
}

}  // namespace

std::optional<int> schemeByName(const char* name) {
    for (int i = 0; i < schemeCount; ++i) {
        if (sameNameIgnoringCase(name, schemeTable[i].name)) return i;
    }
    return std::nullopt;
}
