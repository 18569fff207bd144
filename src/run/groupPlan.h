// Each load group as the run will convert it, worked out once after the options are read:
// the guards, the conversion, the records and the playlist all take it from here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/archive.h"
#include "options/options.h"
#include "platform/fileKeys.h"
#include "platform/platform.h"
#include "signal/codedFile.h"

// An image the group reads from inside an archive.
struct ArchivedImage {
    std::string archive;  // the archive's path as given
    ArchiveEntry entry;   // the entry that is the image
    std::string fault;    // why the archive gives no image here ("" when it does): the group fails with it
};

struct GroupPlan {
    size_t number = 0;                // its place among the groups, from 1
    size_t groups = 0;                // ... of this many: an archive of several images is a group each
    std::string text;                 // the group as given on the command line; "pack.zip:a.bin" for an archive's image
    std::vector<std::string> images;  // its images, in order; "pack.zip:a.bin" for one inside an archive
    std::vector<std::optional<ArchivedImage>> archived;  // for each image, the archive entry it is (none for a file)
    std::vector<std::string> notes;   // said before the group converts: the entries of its archive skipped, and why
    std::string baseName;             // its first image's path less the last extension
    std::string outputName;           // the output file's name ("" on standard output)
    std::string shownName;            // the output's name in the status line and messages
    OutputPlace place;                // where its bytes go
    Codec codec = Codec::wav;         // the form its name asks for (.flac, .ogg, .mp3); WAV on standard output and in memory
};

// A group for each group text, and for each image of an archive that holds several and
// stands alone in its group, named after its entry. Each output is placed and given its
// form here, once; a run held in memory (`inMemory`) writes WAV whatever the name.
std::vector<GroupPlan> planGroups(const Options& options, bool inMemory);
// The files every group reads (its image files and its archives) and the output of each,
// in the groups' order, for the checks that no output takes the place of another file of
// the run.
FileKeys fileKeysOf(const std::vector<GroupPlan>& plans);
// The length of the group's image `image` where it is known before the image is read: a
// regular file's, an archive entry's.
std::optional<uintmax_t> imageLength(const GroupPlan& plan, size_t image);
