/*
 * Builds the JSON report of a verify run piece by piece on one JsonWriter, so that finished text
 * can be sent off while recordings are still being read. The functions leave brackets open for
 * each other: the document start opens the list of files, a file's start opens its list of loads,
 * and the matching end functions close them. The order is therefore document start, then for each
 * file either start, loads and end or a single unreadable entry, then document end. Places and
 * some keys depend on whether the recording is audio or a raw stream.
 */
#include "verify/verifyJson.h"

#include "options/usage.h"

namespace {

// Writes only the value, an object with one member; the caller writes the key just before, as in
// position(json.key("at"), ...). The member's name tells the unit: a byte offset for a raw stream,
// seconds for audio.
void position(JsonWriter& json, const RecordingReport& report, Position at) {
    json.beginObject();
    if (report.raw) {
        json.key("byte").integer(static_cast<long long>(at.byte));
    } else {
        json.key("seconds").number(at.seconds, 4);
    }
    json.endObject();
}

// Adds its keys to the object the caller has open. Without a measurement "margin" is null and
// "closest" is left out, so a reader has to test the margin first.
void margin(JsonWriter& json, const RecordingReport& report, const Margin& margin) {
    if (!margin.measured) {
        json.key("margin").null();
        return;
    }
    json.key("margin").number(margin.percent, 1);
    position(json.key("closest"), report, margin.at);
}

// Given only for a record that a harder reading than the device's gave.
void reading(JsonWriter& json, const char* key, const RecordReading& reading) {
    // A first reading leaves the key out altogether rather than writing null.
    if (reading.first()) return;
    json.key(key).beginObject();
    json.key("number").integer(reading.readings);
    json.key("byShape").boolean(reading.byShape);
    json.endObject();
}

void page(JsonWriter& json, const RecordingReport& report, const PageRecord& page) {
    json.beginObject();
    json.key("pageAndBank").integer(page.pageAndBank);
    json.key("bank").integer(bankOf(page.pageAndBank));
    json.key("page").integer(pageOf(page.pageAndBank));
    json.key("checksumRight").boolean(page.checksumRight);
    // A raw stream's page gets no "at", though a measured margin still gives a byte offset in
    // "closest".
    if (!report.raw) position(json.key("at"), report, page.at);
    margin(json, report, page.margin);
    reading(json, "reading", page.reading);
    json.endObject();
}

// A load or page counted from 1 as the text counts them; -1, none, is null.
void numberFromOne(JsonWriter& json, int index) {
    if (index < 0) {
        json.null();
    } else {
        json.integer(index + 1);
    }
}

// Turns a length in samples into microseconds: 10 samples at 44100 per second are about 226.76. It
// divides by the sample rate, so it is called for audio only.
void microseconds(JsonWriter& json, const RecordingReport& report, double samples) {
    json.number(samples * 1e6 / report.sampleRate, 2);
}

}  // namespace

void jsonDocumentStart(JsonWriter& json) {
    json.beginObject();
    json.key("program").string(std::string("romsong ") + programVersion);
    json.key("files").beginArray();
}

// The name, format, sample rate and channels must be in the report by now. The length and the
// channel used wait for jsonFileEnd, after the loads.
void jsonFileStart(JsonWriter& json, const RecordingReport& report) {
    json.beginObject();
    json.key("file").string(report.name);
    json.key("format").string(report.raw ? "raw" : "audio");
    if (!report.raw) {
        json.key("sampleRate").number(report.sampleRate, 0);
        json.key("channels").integer(report.channels);
    }
    json.key("loads").beginArray();
}

void jsonLoad(JsonWriter& json, const RecordingReport& report, const LoadRecord& load, const Diagnosis& diagnosis,
              const Comparison* comparison) {
    const auto& h = load.header;
    json.beginObject();
    position(json.key("syncAt"), report, load.at);
    json.key("startAddress").integer(load.startAddress());
    json.key("control").integer(h[controlAt]);
    // The count the load should have, not the length of "pages" below: a load cut short can list
    // fewer.
    json.key("pageCount").integer(load.pagesExpected);
    json.key("multiLoad").integer(h[multiLoadAt]);
    // Two separate header bytes, the low one first, not joined into one number.
    json.key("pacing").beginArray();
    json.integer(h[pacingLowAt]);
    json.integer(h[pacingHighAt]);
    json.endArray();
    json.key("cutShort").boolean(load.cutShort);
    json.key("verified").boolean(diagnosis.failure == Failure::none);
    if (diagnosis.failure == Failure::none) {
        json.key("failure").null();
    } else {
        json.key("failure").string(failureKind(diagnosis.failure));
    }
    if (!report.raw) {
        json.key("cyclesMicroseconds").beginObject();
        microseconds(json.key("zero"), report, load.cycles.zero);
        microseconds(json.key("one"), report, load.cycles.one);
        microseconds(json.key("decision"), report, load.cycles.decision());
        json.endObject();
    }
    margin(json, report, load.margin);
    reading(json, "headerReading", load.headerReading);
    json.key("pages").beginArray();
    for (const PageRecord& record : load.pages) page(json, report, record);
    json.endArray();
    // No comparison leaves both keys out. With one, an empty image name becomes null, and a null
    // "difference" beside a named image means that the load matched it.
    if (comparison) {
        if (comparison->image.empty()) {
            json.key("image").null();
        } else {
            json.key("image").string(comparison->image);
        }
        if (comparison->difference.empty()) {
            json.key("difference").null();
        } else {
            json.key("difference").string(comparison->difference);
        }
    }
    json.endObject();
}

void jsonFileEnd(JsonWriter& json, const RecordingReport& report, const Verdict& verdict, const FileVerdict& judged,
                 const ChainFindings* chain) {
    // Closes the list of loads that jsonFileStart opened; what follows belongs to the file itself.
    json.endArray();
    if (!report.raw) {
        json.key("channel").string(report.channel);
        json.key("seconds").number(report.seconds, 4);
    } else {
        json.key("bytes").integer(static_cast<long long>(report.bytes));
    }
    const Diagnosis& failure = judged.failure;
    json.key("verified").boolean(judged.verified());
    json.key("marginal").boolean(judged.marginal);
    // A negative load index means that no closest cycle was found, so there is no record to name
    // in "closestIn".
    if (verdict.worst.load >= 0) {
        margin(json, report, verdict.worst.margin);
        json.key("closestIn").string(verdict.closestIn);
        if (pagesMarginal(verdict)) {
            json.key("closePages").beginObject();
            // Loads are held from 0 and told from 1, so index 0 is written as 1.
            json.key("load").integer(verdict.closestPages.load + 1);
            json.key("meanMargin").number(verdict.closestPages.percent, 1);
            json.endObject();
        }
    } else {
        json.key("margin").null();
    }
    // Written even when the count is 0, then without "first". Lost loads and images not found are
    // instead left out when there are none.
    json.key("strays").beginObject();
    json.key("count").integer(static_cast<long long>(report.strays.count));
    if (report.strays.count > 0) position(json.key("first"), report, report.strays.first);
    json.endObject();
    if (report.lostLoads.count > 0) {
        json.key("lostLoads").beginObject();
        json.key("count").integer(static_cast<long long>(report.lostLoads.count));
        position(json.key("first"), report, report.lostLoads.first);
        json.endObject();
    }
    if (!verdict.imagesNotFound.empty()) {
        json.key("imagesNotFound").beginArray();
        for (const std::string& image : verdict.imagesNotFound) json.string(image);
        json.endArray();
    }
    json.key("summary").string(verdictLine(report, verdict, judged));
    // Tests the same value as judged.verified(), so "failure" is null exactly when "verified" is
    // true.
    if (failure.failure == Failure::none) {
        json.key("failure").null();
    } else {
        json.key("failure").beginObject();
        json.key("kind").string(failureKind(failure.failure));
        numberFromOne(json.key("load"), failure.load);
        numberFromOne(json.key("page"), failure.page);
        // Without `placed` the position means nothing, so null is written instead of a place that
        // looks real.
        if (failure.placed) {
            position(json.key("at"), report, failure.at);
        } else {
            json.key("at").null();
        }
        json.key("cause").string(failureCause(failure.failure));
        json.key("advice").string(failureAdvice(failure.failure));
        json.endObject();
    }
    if (chain) jsonChain(json.key("chain"), report, *chain);
    json.endObject();
}

// A whole entry in itself, for the list of files. It must not follow jsonFileStart for the same
// file, or it would land among that file's loads.
void jsonUnreadable(JsonWriter& json, const std::string& name, const std::string& error) {
    json.beginObject();
    json.key("file").string(name);
    json.key("verified").boolean(false);
    json.key("error").string(error);
    json.endObject();
}

void jsonDocumentEnd(JsonWriter& json, const Totals& totals) {
    json.endArray();
    // Marginal files are added because they passed too: 2 verified and 1 marginal of 3 give true,
    // 2 verified and 1 not verified give false. The test for files above 0 keeps an empty run from
    // counting as verified, since 0 equals 0.
    json.key("verified").boolean(totals.files > 0 && totals.verified + totals.marginal == totals.files);
    json.key("total").beginObject();
    json.key("files").integer(static_cast<long long>(totals.files));
    json.key("verified").integer(static_cast<long long>(totals.verified));
    json.key("marginal").integer(static_cast<long long>(totals.marginal));
    json.key("notVerified").integer(static_cast<long long>(totals.notVerified));
    json.key("unreadable").integer(static_cast<long long>(totals.unreadable));
    json.endObject();
    json.endObject();
}
