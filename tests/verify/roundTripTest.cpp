// romsong, then romsong --decode, gives back every page sent and the header values: the
// decoded image converts to the very same load stream.
#include "../testSupport.h"

namespace {

// A native load image: 20 pages placed by its load header page out of order.
Bytes loadImage(size_t size, uint32_t seed) {
    Bytes image = randomImage(size, seed);
    const Bytes header = hexBytes("34 F2 1D 14 00 07");  // start F234, control 1D, 20 pages, multiload 07
    std::copy(header.begin(), header.end(), image.begin() + 8192);
    for (int i = 0; i < 20; ++i) image[8192 + 16 + i] = static_cast<uint8_t>((19 - i) % 8 * 4 + (19 - i) / 8);
    return image;
}

struct RoundTrip {
    std::vector<size_t> sizes;  // one image per load of the group
    std::vector<std::string> options;
};

void PrintTo(const RoundTrip& trip, std::ostream* out) {
    for (size_t size : trip.sizes) *out << size << " ";
    for (const std::string& option : trip.options) *out << option << " ";
}

class RoundTrips : public ScratchTest, public ::testing::WithParamInterface<RoundTrip> {
protected:
    RunResult convert(const std::string& group, const std::string& output, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = GetParam().options;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-d0", "-o" + output, group});
        return run(args);
    }
};

TEST_P(RoundTrips, DecodedImagesConvertToTheSameStream) {
    const std::vector<size_t>& sizes = GetParam().sizes;
    std::string group, decoded;
    std::vector<std::string> decodedNames;
    std::vector<Bytes> images;
    for (size_t i = 0; i < sizes.size(); ++i) {
        bool native = sizes[i] == 8448 || sizes[i] == 32767;
        images.push_back(native ? loadImage(sizes[i], 10 + i) : startingImage(sizes[i], 10 + i));
        std::string name = "part" + std::to_string(i) + ".bin";
        writeFile(name, images.back());
        group += (i ? "+" : "") + name;
        decodedNames.push_back(sizes.size() == 1 ? std::string("tape.bin") : "tape-" + std::to_string(i + 1) + ".bin");
        decoded += (i ? "+" : "") + decodedNames.back();
    }
    ASSERT_EQ(convert(group, "tape.wav").status, 0);
    RunResult result = run({"--decode", "tape.wav"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("tape.wav: verified"), std::string::npos) << result.out;

    ASSERT_EQ(convert(group, "original.raw", {"-r"}).status, 0);
    ASSERT_EQ(convert(decoded, "again.raw", {"-r"}).status, 0);
    EXPECT_TRUE(readFile("original.raw") == readFile("again.raw")) << "the decoded images send another stream";
    for (size_t i = 0; i < sizes.size(); ++i) {
        // A 2K or 4K image, and one of more than 24 pages with data on every page, comes back whole.
        if (sizes[i] <= 4096 || (sizes[i] > 8448 && sizes[i] != 32767)) {
            EXPECT_TRUE(readFile(decodedNames[i]) == images[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Verify, RoundTrips, ::testing::Values(
    RoundTrip{{2048}, {"-ts", "-f0"}},            // sampled sine cycles
    RoundTrip{{4096}, {"-f1", "-k"}},
    RoundTrip{{6144}, {"-ts", "-f4"}},
    RoundTrip{{8448}, {"-f2", "-k", "-v3"}},
    RoundTrip{{32767}, {"-ts", "-f3"}},
    RoundTrip{{8192}, {"-f3", "-k"}},
    RoundTrip{{12288}, {"-f2"}},
    RoundTrip{{16384}, {"-f4", "-k", "-v1"}},
    RoundTrip{{32768}, {"-07", "-112"}},          // custom square cycles
    RoundTrip{{65536}, {"-f1", "-k"}},
    RoundTrip{{4096, 2048, 8192}, {"-f0", "-k"}}  // a multiload group: one image per load
));

}  // namespace
