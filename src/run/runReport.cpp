/*
 * Builds the run's report as JSON text by joining strings from the inside out. Each image becomes
 * a block of text, the blocks of a group are collected into its "images" array, and the groups'
 * blocks into the "groups" array of the root object. Indentation is written into the literals, so
 * a block fits only at the depth it was made for. Text values pass through one quoting function,
 * which makes them valid JSON strings.
 */
#include "run/runReport.h"

#include <cstdio>

#include "image/schemeTable.h"
#include "options/usage.h"
#include "run/utf8.h"

namespace {

std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    for (char c : asUtf8(bytes)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Six characters and the terminator fit in the 8 bytes. The cast in the condition
            // keeps bytes from 0x80 up out of this branch where char is signed; they are parts of
            // UTF-8 sequences and pass unchanged.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A missing title becomes the bare word null, while a title spelled "null" keeps its quotes.
std::string quotedOrNull(const char* text) { return text ? quoted(text) : "null"; }

// The quotes are part of the result, so it must not go through quoted() as well.
std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "\"%08x\"", value);
    return text;
}

// Seconds to the microsecond: a sample lasts 23 or 45 of them.
std::string seconds(uint64_t samples, int sampleRate) {
    // Even the largest 64-bit count at a rate of 1 needs 20 digits, a point and 6 decimals, which
    // fits.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(samples) / sampleRate);
    return text;
}

constexpr const char* statusNames[] = {"converted", "skipped", "failed"};  // by GroupStatus

// The block ends without comma or line break, because the caller puts the separator before the
// next one.
std::string imageText(const ImageRecord& image, int sampleRate) {
    const ImageInfo& info = image.info;
    return "        {\n"
           "          \"name\": " + quoted(image.name) + ",\n"
           "          \"size\": " + std::to_string(info.size) + ",\n"
           "          \"crc32\": " + hex32(image.fileCrc) + ",\n"
           "          \"identificationCrc\": " + hex32(image.identificationCrc) + ",\n"
           "          \"scheme\": " + quoted(schemeNameOf(info.scheme)) + ",\n"
           "          \"title\": " + quotedOrNull(info.title) + ",\n"
           "          \"control\": " + std::to_string(info.control) + ",\n"
           "          \"startAddress\": " + std::to_string(info.startAddress) + ",\n"
           "          \"multiLoad\": " + std::to_string(info.multiLoad) + ",\n"
           "          \"pagesSent\": " + std::to_string(info.sentPages) + ",\n"
           "          \"blankPages\": " + std::to_string(info.totalPages - info.sentPages) + ",\n"
           "          \"loadStartSeconds\": " + seconds(image.loadStart, sampleRate) + "\n"
           "        }";
}

std::string groupText(const GroupRecord& record, int sampleRate) {
    bool converted = record.status == GroupStatus::converted;
    std::string images;
    // The first block gets only a line break before it and later ones a comma as well, so no comma
    // trails the last.
    for (const ImageRecord& image : record.images) images += (images.empty() ? "\n" : ",\n") + imageText(image, sampleRate);
    // An empty list closes on the same line as "[]"; otherwise the bracket stands on its own line.
    // The conditionals need their parentheses, as + binds tighter than ?:.
    return "    {\n"
           "      \"group\": " + quoted(record.text) + ",\n"
           "      \"output\": " + quoted(record.output) + ",\n"
           "      \"status\": " + quoted(statusNames[static_cast<int>(record.status)]) + ",\n"
           "      \"message\": " + (converted ? "null" : quoted(record.message)) + ",\n"
           "      \"seconds\": " + (converted ? seconds(record.samples, sampleRate) : "null") + ",\n"
           "      \"images\": [" + images + (images.empty() ? "]\n" : "\n      ]\n") +
           "    }";
}

}  // namespace

std::string reportText(const Options& options, const std::vector<GroupRecord>& records) {
    int sampleRate = options.outputRate;  // the rate the samples counted are drawn at
    std::string groups;
    for (const GroupRecord& record : records) groups += (groups.empty() ? "\n" : ",\n") + groupText(record, sampleRate);
    // Starting from a std::string makes the first + a string join; two literals cannot be added.
    return std::string("{\n") +
           "  \"program\": " + quoted(std::string("romsong ") + programVersion) + ",\n"
           "  \"device\": " + quoted(options.cartType == 's' ? "Supercharger" : "Cuttle Cart") + ",\n"
           "  \"sampleRate\": " + std::to_string(sampleRate) + ",\n"
           "  \"raw\": " + (options.rawOutput ? "true" : "false") + ",\n"
           "  \"converted\": " + std::to_string(countOf(records, GroupStatus::converted)) + ",\n"
           "  \"skipped\": " + std::to_string(countOf(records, GroupStatus::skipped)) + ",\n"
           "  \"failed\": " + std::to_string(countOf(records, GroupStatus::failed)) + ",\n"
           "  \"groups\": [" + groups + (groups.empty() ? "]\n" : "\n  ]\n") +
           "}\n";
}
