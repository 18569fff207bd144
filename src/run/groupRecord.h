// What a run learns of each group as it converts it: the values its playlist and its
// report are written from, gathered while the console lines are printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/imageInfo.h"
#include "run/groupPlan.h"

// Where in an archive an image was.
struct ArchiveRecord {
    std::string archive;  // the archive's path as given
    std::string entry;    // the image's path inside it
};

struct ImageRecord {
    std::string name;                // the image's path as given; "pack.zip:a.bin" for one in an archive
    ImageInfo info;                  // what its analysis found
    uint32_t fileCrc = 0;            // the common CRC-32 of the file's bytes
    uint32_t identificationCrc = 0;  // the image CRC known images are looked up by
    uint64_t loadStart = 0;          // the sample that begins its load's header tone
    std::optional<ArchiveRecord> archive;  // the archive it was read from, if any
};

// The image as its load sends it; `loadStart` counts the samples before its header tone.
ImageRecord recordOf(const std::string& name, ImageBytes image, const ImageInfo& info, uint64_t loadStart);

enum class GroupStatus { converted, skipped, failed };

// Where a group converted under --play was heard, and whether Ctrl-C stopped it.
struct PlayedOn {
    std::string device;
    bool stopped = false;
};

struct GroupRecord {
    const GroupPlan* plan = nullptr;  // the group, its images and its output
    GroupStatus status = GroupStatus::converted;
    std::string message;       // why it was skipped or failed, as printed, without the last newline
    uint64_t samples = 0;      // the samples of its output (for raw output, of the same audio)
    std::vector<ImageRecord> images;  // the loads it sent, in order, when a playlist or report is asked
    std::optional<PlayedOn> playedOn;  // played, not written: the group's output is none
};

// How many of the groups ended with this status.
size_t countOf(const std::vector<GroupRecord>& records, GroupStatus status);
