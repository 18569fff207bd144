/*
 * Builds the record of one image, with two checksums over the same bytes, and counts groups by
 * status.
 */
#include "run/groupRecord.h"

#include "image/crc.h"

ImageRecord recordOf(const std::string& name, ImageBytes image, const ImageInfo& info, uint64_t loadStart) {
    size_t bytes = static_cast<size_t>(image.size);
    // The archive field starts empty, even for a name like "pack.zip:a.bin".
    return {name, info, fileCrc32(image.data, bytes), imageCrc(image.data, bytes), loadStart, std::nullopt};
}

size_t countOf(const std::vector<GroupRecord>& records, GroupStatus status) {
    size_t count = 0;
    for (const GroupRecord& record : records) count += record.status == status;
    return count;
}
