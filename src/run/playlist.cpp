#include "run/playlist.h"

#include <cctype>
#include <cmath>
#include <filesystem>

#include "console/utf8.h"

namespace {

namespace fs = std::filesystem;

// A known image's title, else the output's base name; one of several images of an
// archive names the archive too ("b (pack.zip)").
std::string titleOf(const GroupRecord& record) {
    for (const ImageRecord& image : record.images) {
        if (image.info.title) return image.info.title;
    }
    std::string title = fs::path(record.plan->baseName).filename().string();
    // Such a group is its image alone, "pack.zip:b.bin".
    const std::optional<ArchivedImage>& archived = record.plan->archived.front();
    if (archived && record.plan->text == record.plan->images.front()) {
        title += " (" + fs::path(archived->archive).filename().string() + ")";
    }
    return title;
}

// A file URL, every byte but the unreserved ones and '/' percent-escaped.
std::string fileUrl(const std::string& absolutePath) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// Whether a player would take the path for a URL: a colon before any '/' reads as its
// scheme ("http:x.wav").
bool readsAsUrl(const std::string& path) {
    size_t colon = path.find(':');
    return colon != std::string::npos && colon < path.find('/');
}

// The entry line that names the file: its path as it is where that is printable text
// that a player neither reads as a comment or a URL nor trims ("./" before a leading '#'
// or blank, or a colon), else a file URL.
std::string entryOf(const fs::path& file, const fs::path& relative) {
    std::string path = relative.empty() ? file.string() : relative.string();
    if (!isPrintableUtf8(path) || path.back() == ' ') return fileUrl(file.string());
    return path[0] == '#' || path[0] == ' ' || readsAsUrl(path) ? "./" + path : path;
}

}  // namespace

std::string playlistText(const std::vector<GroupRecord>& records, const std::string& playlistName, int sampleRate) {
    fs::path folder = fs::absolute(playlistName).parent_path().lexically_normal();
    std::string text = "#EXTM3U\n";
    for (const GroupRecord& record : records) {
        if (record.status != GroupStatus::converted || record.plan->outputName.empty()) continue;
        long seconds = std::lround(static_cast<double>(record.samples) / sampleRate);
        fs::path file = fs::absolute(record.plan->outputName).lexically_normal();
        fs::path relative = file.lexically_relative(folder);
        text += "#EXTINF:" + std::to_string(seconds) + "," + oneLineUtf8(titleOf(record)) + "\n";
        text += entryOf(file, relative) + "\n";
    }
    return text;
}
