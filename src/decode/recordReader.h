// Stream bytes after a sync byte into a load: the header record, then as many page
// records as it names, each checked against its checksum. Audio and raw streams share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "decode/loadRecord.h"

struct RecordReader {
    LoadRecord load;
    std::array<uint8_t, pageRecordSize> record{};
    size_t filled = 0;
    bool keepData = false;  // keep every page's bytes, for decoding
};

enum class RecordStep {
    inRecord,     // the byte went into the record being read
    headerDone,   // the header record ended with its checksum right
    headerWrong,  // ... with its checksum wrong: no page count to go by, the load ends here
    pageDone,     // a page record ended
};

void startLoad(RecordReader& reader, Position syncAt);
RecordStep addByte(RecordReader& reader, uint8_t byte);
