/*
 * Writes the run's JSON report by driving a single JsonWriter from the outermost object inward.
 * The top function opens the root object and writes the run's settings and counts, then hands the
 * writer to one call per group, which hands it on to one call per image. The writer is the only
 * state they share, so the order of calls is the order of the text, and each function closes what
 * it opened.
 */
#include "run/reportJson.h"

#include "console/console.h"
#include "console/json.h"
#include "image/schemeTable.h"
#include "options/usage.h"

namespace {

// Leading zeros are kept, so 0x1a2b becomes "00001a2b".
std::string hex32(uint32_t value) { return formatted("%08x", static_cast<unsigned>(value)); }

// Seconds to the microsecond: a sample lasts 23 or 45 of them.
void seconds(JsonWriter& json, uint64_t samples, int sampleRate) { json.number(static_cast<double>(samples) / sampleRate, 6); }

// groupText indexes this with the status's number and no bounds check, so a status added to
// GroupStatus needs its name at the same position.
constexpr const char* statusNames[] = {"converted", "skipped", "failed"};  // by GroupStatus

void imageText(JsonWriter& json, const ImageRecord& image, int sampleRate) {
    const ImageInfo& info = image.info;
    json.beginObject();
    json.key("name").string(image.name);
    json.key("size").integer(info.size);
    json.key("crc32").string(hex32(image.fileCrc));
    json.key("identificationCrc").string(hex32(image.identificationCrc));
    json.key("scheme").string(schemeNameOf(info.scheme));
    // The key is written either way, so a reader finds "title" in every image.
    if (info.title) {
        json.key("title").string(info.title);
    } else {
        json.key("title").null();
    }
    json.key("control").integer(info.control);
    json.key("startAddress").integer(info.startAddress);
    json.key("multiLoad").integer(info.multiLoad);
    json.key("pagesSent").integer(info.sentPages);
    // With 16 pages in total and 14 sent, this gives 2.
    json.key("blankPages").integer(info.totalPages - info.sentPages);
    // The start counts from the beginning of the group's output, so the first image's already
    // includes the clearing tone.
    seconds(json.key("loadStartSeconds"), image.loadStart, sampleRate);
    json.endObject();
}

void groupText(JsonWriter& json, const GroupRecord& record, int sampleRate) {
    bool converted = record.status == GroupStatus::converted;
    json.beginObject();
    // The plan is only pointed to, so the run's plans must outlive its records.
    json.key("group").string(record.plan->text);
    json.key("output").string(record.plan->shownName);
    json.key("status").string(statusNames[static_cast<int>(record.status)]);
    // Exactly one of "message" and "seconds" is null.
    if (converted) {
        json.key("message").null();
        seconds(json.key("seconds"), record.samples, sampleRate);
    } else {
        json.key("message").string(record.message);
        json.key("seconds").null();
    }
    json.key("images").beginArray();
    for (const ImageRecord& image : record.images) imageText(json, image, sampleRate);
    json.endArray();
    json.endObject();
}

}  // namespace

std::string reportText(const Options& options, const std::vector<GroupRecord>& records) {
    int sampleRate = options.outputRate;  // the rate the samples counted are drawn at
    JsonWriter json;
    json.beginObject();
    json.key("program").string(std::string("romsong ") + programVersion);
    json.key("device").string(options.cartType == 's' ? "Supercharger" : "Cuttle Cart");
    json.key("sampleRate").integer(sampleRate);
    json.key("raw").boolean(options.rawOutput);
    json.key("converted").integer(static_cast<long long>(countOf(records, GroupStatus::converted)));
    json.key("skipped").integer(static_cast<long long>(countOf(records, GroupStatus::skipped)));
    json.key("failed").integer(static_cast<long long>(countOf(records, GroupStatus::failed)));
    json.key("groups").beginArray();
    for (const GroupRecord& record : records) groupText(json, record, sampleRate);
    json.endArray();
    json.endObject();
    return json.text;
}
