/*
 * Turns the records of a run into one JSON object: the settings and counts first, then each group
 * with its images nested inside. All the functions append to the same JsonWriter, so the order of
 * the calls is the order of the keys, and each key must be followed at once by its value. Times
 * are stored as sample counts and become seconds only here, by the run's one output rate.
 */
#include "run/runReport.h"

#include "console/console.h"
#include "console/json.h"
#include "image/schemeTable.h"
#include "options/usage.h"

namespace {

// Always eight digits, padded with zeros: 0x1a2b gives "00001a2b".
std::string hex32(uint32_t value) { return formatted("%08x", static_cast<unsigned>(value)); }

// Seconds to the microsecond: a sample lasts 23 or 45 of them.
void seconds(JsonWriter& json, uint64_t samples, int sampleRate) { json.number(static_cast<double>(samples) / sampleRate, 6); }

// Indexed by the enumerator's value with no bounds check, so a status added or moved needs its
// word at the same position.
constexpr const char* statusNames[] = {"converted", "skipped", "failed"};  // by GroupStatus

// A group played says so, and where it was heard, in place of the file it did not write.
const char* statusOf(const GroupRecord& record) {
    // Asked before the table: a group that was heard still holds the status converted, which would
    // hide how it ended.
    if (record.playedOn) return record.playedOn->stopped ? "stopped" : "played";
    return statusNames[static_cast<int>(record.status)];
}

// Each group adds 0 or 1. Of three groups played with the last interrupted, `stopped` false gives
// 2 and true gives 1.
size_t countPlayed(const std::vector<GroupRecord>& records, bool stopped) {
    size_t count = 0;
    for (const GroupRecord& record : records) count += record.playedOn && record.playedOn->stopped == stopped;
    return count;
}

void writeImageJson(JsonWriter& json, const ImageRecord& image, int sampleRate) {
    const ImageInfo& info = image.info;
    json.beginObject();
    json.key("name").string(image.name);
    // These two keys are left out for an image that is a plain file, while a missing title is
    // written as null.
    if (image.archive) {
        json.key("archive").string(image.archive->archive);
        json.key("entry").string(image.archive->entry);
    }
    json.key("size").integer(info.size);
    json.key("crc32").string(hex32(image.fileCrc));
    json.key("identificationCrc").string(hex32(image.identificationCrc));
    json.key("scheme").string(schemeNameOf(info.scheme));
    if (info.title) {
        json.key("title").string(info.title);
    } else {
        json.key("title").null();
    }
    json.key("control").integer(info.control);
    json.key("startAddress").integer(info.startAddress);
    json.key("multiLoad").integer(info.multiLoad);
    json.key("pagesSent").integer(info.sentPages);
    // Pages of the image that were left out of the load: 16 in total with 14 sent gives 2.
    json.key("blankPages").integer(info.totalPages - info.sentPages);
    // Counted from the start of the group's own output, and noted after the clearing tone, so even
    // the first image can start later than 0. At 44100 samples a second, 22050 samples give 0.5.
    seconds(json.key("loadStartSeconds"), image.loadStart, sampleRate);
    json.endObject();
}

void writeGroupJson(JsonWriter& json, const GroupRecord& record, int sampleRate) {
    bool stopped = record.playedOn && record.playedOn->stopped;
    // An interrupted group has the status converted too, but its sample count covers only part of
    // it, so it gets a message and no length.
    bool finished = record.status == GroupStatus::converted && !stopped;
    json.beginObject();
    json.key("group").string(record.plan->text);
    // A group skipped in a played run never reached the device, so it falls back to its plan's
    // name.
    json.key("output").string(record.playedOn ? record.playedOn->device : record.plan->shownName);
    json.key("status").string(statusOf(record));
    if (finished) {
        json.key("message").null();
        seconds(json.key("seconds"), record.samples, sampleRate);
    } else {
        json.key("message").string(stopped ? "stopped" : record.message);
        json.key("seconds").null();
    }
    json.key("images").beginArray();
    // An image is recorded just before its load is sent, so a stopped group also lists the image
    // it was stopped in.
    for (const ImageRecord& image : record.images) writeImageJson(json, image, sampleRate);
    json.endArray();
    json.endObject();
}

}  // namespace

std::string runReportJson(const Options& options, const std::vector<GroupRecord>& records) {
    int sampleRate = options.outputRate;  // the rate the samples counted are drawn at
    JsonWriter json;
    json.beginObject();
    json.key("program").string(std::string("romsong ") + programVersion);
    json.key("device").string(options.cartType == 's' ? "Supercharger" : "Cuttle Cart");
    json.key("sampleRate").integer(sampleRate);
    json.key("raw").boolean(options.rawOutput);
    size_t played = countPlayed(records, false), stopped = countPlayed(records, true);
    // Played and stopped groups are among those with status converted and are taken out here: 3
    // converted, 2 played and 1 stopped leave 0. The counts are unsigned, so playedOn may only be
    // set on a group with that status, or the difference wraps.
    json.key("converted").integer(static_cast<long long>(countOf(records, GroupStatus::converted) - played - stopped));
    json.key("skipped").integer(static_cast<long long>(countOf(records, GroupStatus::skipped)));
    json.key("failed").integer(static_cast<long long>(countOf(records, GroupStatus::failed)));
    if (options.play) {
        json.key("played").integer(static_cast<long long>(played));
        json.key("stopped").integer(static_cast<long long>(stopped));
    }
    json.key("groups").beginArray();
    // After an interruption the records end at the last group begun; groups never reached appear
    // neither here nor in the counts.
    for (const GroupRecord& record : records) writeGroupJson(json, record, sampleRate);
    json.endArray();
    json.endObject();
    return json.text;
}
