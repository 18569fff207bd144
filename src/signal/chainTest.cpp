/*
 * Builds and recognises the pages of the chain test. chainPage lays a ChainTag out as bytes and
 * fills the rest with a pattern that depends only on the page number; chainTagOf reads the tag
 * back, so passing its result to chainPage gives the bytes to expect. chainSettingOfHeader finds
 * the setting from the header record alone, and chainOptions turns a setting into command-line
 * options.
 */
#include "signal/chainTest.h"

#include <algorithm>
#include <cstring>

#include "stream/waveTables.h"

namespace {

constexpr char marker[16] = "romsong chain 1";
constexpr size_t settingAt = 16, pageAt = 17, rateAt = 18, flagsAt = 22, formLengthAt = 23, formAt = 24;
constexpr size_t mostForm = 64;
constexpr uint8_t invertedFlag = 1;

// The pattern after the tag: a fixed pseudo-random run of bytes (xorshift from a fixed
// seed, a new start on each page), so that every mix of short and long bits is drawn.
void fillPattern(uint8_t* bytes, size_t count, int page) {
    // Xorshift can never leave a state of zero; the seeds for pages 0 to 3 are all nonzero.
    uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(page + 1) * 0x85EBCA6Bu;
    for (size_t i = 0; i < count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
}

}  // namespace

std::string chainOptions(int setting, int32_t rate, const std::string& form) {
    const ChainSetting& chosen = chainSettings[setting];
    std::string options = (chosen.halfRate ? "-k -f" : "-f") + std::to_string(chosen.speed);
    // The rate is named only when it differs from the one the waveforms are drawn for.
    if (rate != waveRate(chosen.halfRate)) options += " --rate " + std::to_string(rate);
    return form.empty() ? options : options + " " + form;
}

std::array<uint8_t, pageSize> chainPage(const ChainTag& tag) {
    std::array<uint8_t, pageSize> page{};
    std::memcpy(page.data(), marker, sizeof marker);
    page[settingAt] = static_cast<uint8_t>(tag.setting);
    page[pageAt] = static_cast<uint8_t>(tag.page);
    // Low byte first whatever the machine's byte order: 44100 (0xAC44) becomes 44 AC 00 00.
    for (size_t i = 0; i < 4; ++i) page[rateAt + i] = static_cast<uint8_t>(static_cast<uint32_t>(tag.rate) >> (8 * i));
    page[flagsAt] = tag.inverted ? invertedFlag : 0;
    // A longer form is cut to 64 bytes without notice, so it reads back shortened.
    size_t length = std::min(tag.form.size(), mostForm);
    page[formLengthAt] = static_cast<uint8_t>(length);
    std::memcpy(page.data() + formAt, tag.form.data(), length);
    fillPattern(page.data() + formAt + length, pageSize - formAt - length, tag.page);
    return page;
}

std::optional<ChainTag> chainTagOf(const uint8_t* page) {
    if (std::memcmp(page, marker, sizeof marker) != 0) return std::nullopt;
    ChainTag tag;
    tag.setting = page[settingAt];
    tag.page = page[pageAt];
    uint32_t rate = 0;
    for (size_t i = 0; i < 4; ++i) rate |= static_cast<uint32_t>(page[rateAt + i]) << (8 * i);
    tag.rate = static_cast<int32_t>(rate);
    tag.inverted = page[flagsAt] & invertedFlag;
    size_t length = page[formLengthAt];
    // Checked before use: the setting will index chainSettings, and the length bounds the read
    // below. The rate is compared unsigned, so a value that would turn negative as int32_t is
    // refused too.
    if (tag.setting >= chainSettingCount || tag.page >= chainPages || length > mostForm || rate == 0 || rate > 1000000) {
        return std::nullopt;
    }
    tag.form.assign(reinterpret_cast<const char*>(page) + formAt, length);
    return tag;
}

std::optional<int> chainSettingOfHeader(const std::array<uint8_t, headerRecordSize>& header) {
    // Bytes F0 and C7 join to 0xF0C7.
    uint16_t start = static_cast<uint16_t>(header[startHighAt] << 8 | header[startLowAt]);
    if (start != chainStartAddress || header[controlAt] != chainControl || header[pageCountAt] != chainPages ||
        header[multiLoadAt] >= chainSettingCount) {
        return std::nullopt;
    }
    return header[multiLoadAt];
}
