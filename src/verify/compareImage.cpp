/*
 * Works out what each named image would send as a load and checks a decoded load against it.
 * sentLoadsOf reads and analyzes the images in the order given, each analysis starting from the
 * blank-page outcome of the one before, and returns either a load for every image or an empty list
 * with `problem` set. compareLoad then takes one decoded load and stops at the first difference,
 * header before pages, so an empty `difference` means that nothing differed.
 */
#include "verify/compareImage.h"

#include <algorithm>

#include "image/analysis.h"
#include "image/archive.h"
#include "image/imageFile.h"
#include "image/pageMap.h"
#include "signal/loadStream.h"

namespace {

// What each byte of the header record holds, in the order sent.
static_assert(startLowAt == 0 && startHighAt == 1 && controlAt == 2 && pageCountAt == 3 && headerChecksumAt == 4 &&
              multiLoadAt == 5 && pacingLowAt == 6 && pacingHighAt == 7);
constexpr const char* headerFields[headerRecordSize] = {"start address", "start address", "control byte", "page count",
                                                        "checksum", "multiload byte", "pacing", "pacing"};

std::string firstLine(std::string message) {
    // The prefix is 7 characters long; it goes because the caller puts its own words in front. A
    // message with no newline is kept whole, since find then gives npos.
    if (message.rfind("ERROR: ", 0) == 0) message.erase(0, 7);
    return message.substr(0, message.find('\n'));
}

// Reads the image file `name`, or the one image of the archive it is; says why it cannot.
std::optional<std::string> readComparedImage(const std::string& name, uint8_t* buffer, ImageBytes& image) {
    if (!opensAsArchive(name)) {
        std::optional<ImageFileFault> fault = readImageFile(name, buffer, image);
        if (fault) return "cannot read " + name + ": " + fault->reason;
        return std::nullopt;
    }
    ArchiveImages found = imagesIn(name);
    if (found.images.size() >= 2) {
        return name + " holds " + std::to_string(found.images.size()) + " images: --image takes one for each load";
    }
    if (!found.fault.empty()) return found.fault;
    return readArchiveEntry(name, found.images.front(), buffer, image);
}

}  // namespace

std::vector<SentLoad> sentLoadsOf(const std::vector<std::string>& images, const Options& letters, std::string& problem) {
    std::vector<SentLoad> loads;
    bool blankPagesForced = letters.sendBlankPages;
    for (const std::string& name : images) {
        std::vector<uint8_t> bytes(maxImageSize);
        ImageBytes image{bytes.data(), 0};
        if (std::optional<std::string> fault = readComparedImage(name, bytes.data(), image)) {
            problem = *fault;
            return {};
        }
        Analysis analysis = analyzeImage(image, name, letters, blankPagesForced);
        if (analysis.error) {
            problem = "cannot compare with " + name + ": " + firstLine(analysis.error->message);
            return {};
        }
        const ImageInfo& info = analysis.info;
        // Carried into the next image's analysis, so the order of the names can matter to what is
        // sent.
        blankPagesForced = info.blankPagesSent;
        SentLoad load;
        load.image = name;
        load.header = headerRecordOf(info);
        for (int page = 0; page < info.totalPages; ++page) {
            // A page not sent leaves no entry, so an index into placements and pages counts sent
            // pages: with pages 0 and 2 sent, page 2 is entry 1.
            if (!isSent(info, page)) continue;
            load.placements.push_back(placementOf(info, page));
            load.pages.emplace_back();
            // Copied out, because `bytes` lasts only for this turn of the loop.
            std::copy_n(pageAt(image, page), pageSize, load.pages.back().begin());
        }
        loads.push_back(std::move(load));
    }
    return loads;
}

Comparison compareLoad(const LoadRecord& load, int index, const SentLoad* sent) {
    int number = index + 1;
    if (!sent) return {"", formatted("load %d has no image named to compare with", number)};
    Comparison comparison{sent->image, ""};
    const char* image = sent->image.c_str();
    for (size_t i = 0; i < headerRecordSize; ++i) {
        if (load.header[i] != sent->header[i]) {
            comparison.difference = formatted("load %d header byte %zu (%s) differs from %s", number, i, headerFields[i], image);
            return comparison;
        }
    }
    // The shortest list bounds the loop. Were the load's bytes dropped beforehand, this would be 0
    // and only the header and the page count would be compared.
    size_t common = std::min({load.pages.size(), load.data.size(), sent->pages.size()});
    for (size_t p = 0; p < common; ++p) {
        if (load.pages[p].pageAndBank != sent->placements[p]) {
            comparison.difference = formatted("load %d page %zu goes to %02X, not %02X as in %s", number, p + 1,
                                              load.pages[p].pageAndBank, sent->placements[p], image);
            return comparison;
        }
        auto [ours, theirs] = std::mismatch(load.data[p].begin(), load.data[p].end(), sent->pages[p].begin());
        // Reaching the end means the page is equal; otherwise the distance from its start is the
        // byte number, counted from 0 while loads and pages count from 1.
        if (ours != load.data[p].end()) {
            comparison.difference = formatted("load %d page %zu byte %td differs from %s", number, p + 1,
                                              ours - load.data[p].begin(), image);
            return comparison;
        }
    }
    // Checked last, so that a wrong page is named before a wrong count: 10 equal pages of 16 sent
    // end up here.
    if (load.pages.size() != sent->pages.size()) {
        comparison.difference = formatted("load %d holds %zu pages, %s sends %zu", number, load.pages.size(), image,
                                          sent->pages.size());
    }
    return comparison;
}
