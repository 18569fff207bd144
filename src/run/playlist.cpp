#include "run/playlist.h"

#include <cmath>
#include <filesystem>

#include "console/utf8.h"
#include "run/outputNames.h"

namespace {

namespace fs = std::filesystem;

std::string titleOf(const GroupRecord& record) {
    for (const ImageRecord& image : record.images) {
        if (image.info.title) return image.info.title;
    }
    return fs::path(baseNameOf(record.text)).filename().string();
}

// A line break in a name would end the entry early.
std::string oneLine(const std::string& bytes) {
    std::string text = asUtf8(bytes);
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

}  // namespace

std::string playlistText(const std::vector<GroupRecord>& records, const std::string& playlistName, int sampleRate) {
    fs::path folder = fs::absolute(playlistName).parent_path().lexically_normal();
    std::string text = "#EXTM3U\n";
    for (const GroupRecord& record : records) {
        if (record.status != GroupStatus::converted || !record.writesFile) continue;
        long seconds = std::lround(static_cast<double>(record.samples) / sampleRate);
        fs::path file = fs::absolute(record.output).lexically_normal();
        fs::path relative = file.lexically_relative(folder);
        text += "#EXTINF:" + std::to_string(seconds) + "," + oneLine(titleOf(record)) + "\n";
        text += oneLine(relative.empty() ? file.string() : relative.string()) + "\n";
    }
    return text;
}
