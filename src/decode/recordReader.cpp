/*
 * Gathers stream bytes one at a time into a fixed buffer and cuts them into a header record, then
 * page records, telling the caller at each byte where it stands. startLoad must come before a
 * load's first byte; after that the load's own headerRight tells which kind of record is being
 * filled.
 */
#include "decode/recordReader.h"

#include <algorithm>
#include <numeric>

namespace {

// The sum runs over the whole record, its checksum byte included, and only its low 8 bits count: a
// total of 0x255 compares as 0x55.
bool sumsRight(const uint8_t* bytes, size_t count) {
    return static_cast<uint8_t>(std::accumulate(bytes, bytes + count, 0u)) == recordSum;
}

}  // namespace

void startLoad(RecordReader& reader, Position syncAt) {
    reader.load = LoadRecord{};
    reader.load.at = syncAt;
    reader.filled = 0;
}

RecordStep addByte(RecordReader& reader, uint8_t byte) {
    LoadRecord& load = reader.load;
    bool inHeader = !load.headerRight;
    reader.record[reader.filled++] = byte;
    if (inHeader) {
        if (reader.filled < headerRecordSize) return RecordStep::inRecord;
        std::copy_n(reader.record.begin(), headerRecordSize, load.header.begin());
        reader.filled = 0;
        load.headerRight = sumsRight(load.header.data(), headerRecordSize);
        if (!load.headerRight) return RecordStep::headerWrong;
        load.pagesExpected = load.header[pageCountAt] == 0 ? 256 : load.header[pageCountAt];  // 256 pages are sent as 0
        return RecordStep::headerDone;
    }
    if (reader.filled < pageRecordSize) return RecordStep::inRecord;
    // Only the count is reset; the record's bytes stay in the buffer for the lines below.
    reader.filled = 0;
    PageRecord page;
    page.pageAndBank = reader.record[pageAndBankAt];
    page.checksumRight = sumsRight(reader.record.data(), pageRecordSize);
    // A page with a wrong checksum is kept too, so the number of pages is the number of page
    // records read. Nothing here stops at pagesExpected: the caller has to compare the two.
    load.pages.push_back(page);
    if (reader.keepData) {
        load.data.emplace_back();
        std::copy_n(reader.record.begin() + pageDataAt, pageSize, load.data.back().begin());
    }
    return RecordStep::pageDone;
}
