// The decoding core fed as a page would feed it: samples handed in by a source, in blocks
// of any size, give the same loads as the whole file at once.
#include "../testSupport.h"
#include "verify/rawStream.h"
#include "verify/recordingDecoder.h"
#include "verify/verdict.h"
#include "wavMaker.h"

namespace {

class Decoder : public ScratchTest {};

// The loads as a list of (page&bank, checksum right) per page, for comparison.
std::vector<std::pair<int, bool>> pagesOf(const std::vector<LoadRecord>& loads) {
    std::vector<std::pair<int, bool>> pages;
    for (const LoadRecord& load : loads) {
        for (const PageRecord& page : load.pages) pages.emplace_back(page.pageAndBank, page.checksumRight);
    }
    return pages;
}

TEST_F(Decoder, BlocksOfAnySizeGiveTheSameLoads) {
    writeFile("a.bin", startingImage(2048, 6));
    writeFile("b.bin", startingImage(4096, 7));
    ASSERT_EQ(run({"-d0", "-f2", "-otape.wav", "a.bin+b.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-r", "-otape.raw", "a.bin+b.bin"}).status, 0);
    std::vector<float> samples = floatsOf(readFile("tape.wav"));
    std::vector<std::pair<int, bool>> whole;
    for (size_t most : {size_t{1} << 20, size_t{7}, size_t{1}}) {
        size_t at = 0, call = 0;
        SampleSource source{44100, 1, [&](float* out, size_t frames) {
            size_t part = std::min({frames, samples.size() - at, most == 7 ? 1 + call++ % most : most});
            std::copy_n(samples.begin() + static_cast<long>(at), part, out);
            at += part;
            return part;
        }};
        RecordingReport report;
        decodeSource(source, Channel::automatic, false, report);
        ASSERT_TRUE(verified(report)) << most;
        ASSERT_EQ(report.loads.size(), 2u);
        if (whole.empty()) whole = pagesOf(report.loads);
        EXPECT_EQ(pagesOf(report.loads), whole) << "reads of at most " << most << " frames";
    }
    EXPECT_EQ(whole.size(), 24u);

    Bytes raw = readFile("tape.raw");
    RawDecoder bytewise = makeRawDecoder(false);
    for (uint8_t byte : raw) decodeStreamBytes(bytewise, &byte, 1);
    finishStream(bytewise);
    EXPECT_EQ(pagesOf(bytewise.loads), whole);
}

}  // namespace
