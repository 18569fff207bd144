// The playlist of a run: an extended M3U of the files it wrote, for a player to go
// through one load after another.
#pragma once

#include <string>
#include <vector>

#include "run/groupRecord.h"

// The playlist's text: "#EXTM3U", then for each converted group that wrote a file, in
// order, "#EXTINF:<seconds>,<title>" and the file's path relative to the playlist's folder
// ("./#1 hit.wav" where it begins with '#'), or a file:// URL with percent-escapes where
// the path is not printable UTF-8.
// The title is the first known title among the group's images, else its base name.
std::string playlistText(const std::vector<GroupRecord>& records, const std::string& playlistName, int sampleRate);
