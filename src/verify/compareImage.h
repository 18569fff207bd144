// A decoded load against the load that converting an image sends: the same header record,
// the same pages in the same order, each to the same place, byte for byte.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "options/options.h"
#include "verify/verdict.h"

// What converting one image sends in its load.
struct SentLoad {
    std::string image;  // the image's name
    std::array<uint8_t, headerRecordSize> header{};
    std::vector<uint8_t> placements;                   // the page&bank byte of each page record
    std::vector<std::array<uint8_t, pageSize>> pages;  // their bytes, in the order sent
};

// The loads the images send as one load group converted with the device letters
// (-t, -b, -c, -s, -m, -p); `problem` says why one cannot be read or sent.
std::vector<SentLoad> sentLoadsOf(const std::vector<std::string>& images, const Options& letters, std::string& problem);
// Load `index` (from 0), its bytes kept, against what was sent; with a `sent` of nullptr
// the load is one more than the images named.
Comparison compareLoad(const LoadRecord& load, int index, const SentLoad* sent);
