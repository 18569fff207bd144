// Image analysis end to end: sizes and schemes, control byte and start address, known
// images, blank pages and native load images, read back from the header records sent.
#include "testSupport.h"

#include "image/crc.h"
#include "stream/streamFormat.h"

namespace {

// Every page that can hold a start address gets its own, so the header shows which was read.
constexpr size_t startPages[] = {7, 15, 23, 31, 63};
uint16_t addressOfPage(size_t page) { return static_cast<uint16_t>(0xF000 + page); }

Bytes tableImage(size_t size, uint32_t seed, bool ramVariant = false) {
    Bytes image = randomImage(size, seed);
    for (size_t page : startPages) {
        if ((page + 1) * 256 <= size) putAddress(image, page * 256 + 252, addressOfPage(page));
    }
    // SC images keep the first 256 bytes of every 4K bank equal to the very first byte.
    if (ramVariant) {
        for (size_t bank = 0; bank < size; bank += 4096) std::fill_n(image.begin() + static_cast<long>(bank), 256, image[0]);
    }
    return image;
}

// The pages sent of a tableImage: an SC image's bank starts are blank pages.
int pagesSent(size_t size, bool ramVariant) {
    return static_cast<int>(size / 256 - (ramVariant ? size / 4096 : 0));
}

class Image : public ScratchTest {
protected:
    // Converts a.bin to raw output and returns the header record of its one load.
    Bytes headerOf(const std::vector<std::string>& options, int pages, std::string* out = nullptr) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {"-r", "a.bin"});
        RunResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        if (out) *out = result.out;
        std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav")), {pages});
        return loads.empty() ? Bytes{} : loads[0].header;
    }
};

std::string hex2(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x", value & 0xFF);
    return text;
}

struct SizeCase {
    size_t size;
    char type;
    bool ramVariant;
    const char* scheme;  // as the diagnostics name it
    int pages;
    uint8_t control;
    size_t startPage;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.size << " type " << c.type << " " << c.scheme;
}

class Sizes : public Image, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Sizes, SchemePagesControlByteAndStartAddress) {
    const SizeCase& c = GetParam();
    writeFile("a.bin", tableImage(c.size, static_cast<uint32_t>(c.size), c.ramVariant));
    std::string out;
    Bytes header = headerOf({"-d2", std::string("-t") + c.type}, pagesSent(c.size, c.ramVariant), &out);
    ASSERT_EQ(header.size(), 8u);
    EXPECT_EQ(header[0] | header[1] << 8, addressOfPage(c.startPage));
    EXPECT_EQ(header[2], c.control);
    EXPECT_EQ(header[3], pagesSent(c.size, c.ramVariant) & 0xFF);
    EXPECT_NE(out.find("Blank pages       = $" + hex2(c.pages - pagesSent(c.size, c.ramVariant))), std::string::npos);
    EXPECT_NE(out.find(std::string("  Bankswitch type   = ") + c.scheme + "\n"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Image, Sizes, ::testing::Values(
    SizeCase{2048, 'c', false, "2K", 8, 0xCA, 7},
    SizeCase{2048, 's', false, "2K", 8, 0x09, 7},   // starts at 0xF007, below 0xF800
    SizeCase{4096, 'c', false, "4K", 16, 0xC8, 15},
    SizeCase{4096, 's', false, "4K", 16, 0x1D, 15},
    SizeCase{6144, 'c', false, "Supercharger", 24, 0x1D, 23},
    SizeCase{6144, 's', false, "Supercharger", 24, 0x1D, 23},
    SizeCase{8192, 'c', true, "F8SC", 32, 0xE6, 15},
    SizeCase{8192, 'c', false, "F8", 32, 0xC6, 15},
    SizeCase{12288, 'c', false, "FA", 48, 0xE0, 15},
    SizeCase{16384, 'c', true, "F6SC", 64, 0xE4, 15},
    SizeCase{16384, 'c', false, "F6", 64, 0xC4, 15},
    SizeCase{32768, 'c', true, "F4SC", 128, 0xE2, 15},
    SizeCase{32768, 'c', false, "F4", 128, 0xC2, 15},
    SizeCase{65536, 'c', false, "MB", 256, 0xC9, 15}));

TEST_F(Image, SuperchargerControlByteFollowsTheImagesOwnStartAddress) {
    struct Case { uint8_t high; uint8_t control; };
    for (const Case& c : {Case{0xF7, 0x09}, Case{0xF8, 0x1D}, Case{0x80, 0x09}, Case{0xFF, 0x1D}}) {
        Bytes image = tableImage(2048, 1);
        image[0x7FD] = c.high;
        writeFile("a.bin", image);
        EXPECT_EQ(headerOf({"-d0", "-ts"}, 8)[2], c.control) << std::hex << int(c.high);
        // -s changes the address sent, not the test of the image's own
        Bytes header = headerOf({"-d0", "-ts", "-sF000"}, 8);
        EXPECT_EQ(header[2], c.control);
        EXPECT_EQ(header[0] | header[1] << 8, 0xF000);
    }
}

struct ErrorCase {
    std::vector<std::string> options;
    size_t size;
    int status;
    std::string out, err;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.size << " bytes with";
    for (const std::string& option : c.options) *out << " " << option;
}

class Errors : public Image, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(Errors, SizeAndSchemeErrors) {
    const ErrorCase& c = GetParam();
    writeFile("a.bin", tableImage(c.size, 3));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-d0", "a.bin"});
    RunResult result = run(args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(exists("a.wav"), c.status == 0 && c.out.empty());
}

// Each message is followed on standard error by a hint naming the file and its size.
std::string sizeError(const std::string& size) {
    return "ERROR!  Source .bin file must be 2048, 4096, 6144, 8192, 8448, 12288, 16384, 32768, or 65536 bytes\n"
           "romsong: a.bin is " + size + " bytes, none of these sizes\n";
}
const std::string refused = "Invalid file size for Supercharger, skipping\n";
std::string refusedHint(const std::string& size) {
    return "romsong: a.bin is " + size + " bytes; the Supercharger takes 2048, 4096, 6144, 8448 or 32767 bytes\n";
}

INSTANTIATE_TEST_SUITE_P(Image, Errors, ::testing::Values(
    ErrorCase{{}, 100, 1, "", sizeError("100")},
    ErrorCase{{}, 0, 1, "", sizeError("0")},
    ErrorCase{{}, 70000, 1, "", sizeError("70000")},
    ErrorCase{{"-ts"}, 100, 0, refused, refusedHint("100")},
    ErrorCase{{"-ts"}, 0, 0, refused, refusedHint("0")},
    ErrorCase{{"-ts"}, 8192, 0, refused, refusedHint("8192")},
    ErrorCase{{"-ts"}, 32768, 0, refused, refusedHint("32768")},
    ErrorCase{{"-ts"}, 70000, 0, refused, refusedHint("70000")},
    ErrorCase{{"-bF8"}, 2048, 1, "", "Bankswitch scheme F8 is not legal for a 2K ROM\n"
                                     "romsong: a.bin is 2048 bytes; -b takes 2K or CV for it\n"},
    ErrorCase{{"-bf8"}, 2048, 1, "", "Bankswitch scheme F8 is not legal for a 2K ROM\n"
                                     "romsong: a.bin is 2048 bytes; -b takes 2K or CV for it\n"},
    ErrorCase{{"-bE7"}, 32768, 1, "", "Bankswitch scheme E7 is not legal for a 32K ROM\n"
                                      "romsong: a.bin is 32768 bytes; -b takes F4SC or F4 for it\n"},
    ErrorCase{{"-bF6"}, 8192, 1, "", "Bankswitch scheme F6 is not legal for a 8K ROM\n"
                                     "romsong: a.bin is 8192 bytes; -b takes F8SC, F8, FE, 3F, E0 or FANR for it\n"},
    ErrorCase{{"-bXX"}, 2048, 1, "Illegal bankswitch type!\n",
              "romsong: -b takes a scheme name joined to the letter, as in -bF8SC; romsong --help lists the options\n"},
    ErrorCase{{"-bF8"}, 6144, 0, "", ""}));

TEST_F(Image, DashBChoosesAmongTheSchemesOfTheSize) {
    writeFile("a.bin", tableImage(2048, 4));
    EXPECT_EQ(headerOf({"-d0", "-bcv"}, 8)[2], 0xEA);
    EXPECT_EQ(headerOf({"-d0", "-bCV"}, 8)[2], 0xEA);
    writeFile("a.bin", tableImage(8192, 5, true));
    Bytes header = headerOf({"-d0", "-bE0"}, 30);
    EXPECT_EQ(header[2], 0xC1);
    EXPECT_EQ(header[0] | header[1] << 8, addressOfPage(31));
    EXPECT_EQ(headerOf({"-d0", "-bFANR"}, 30)[2], 0xC0);
    writeFile("a.bin", tableImage(8192, 5, false));
    EXPECT_EQ(headerOf({"-d0", "-bFE", "-c01"}, 32)[2], 0x01);
}

// A scheme given with -b stands against the RAM-variant test and the known-image lists;
// identification still names a known image and still sends an MB image's blank pages.
// Each file must equal the one made with the scheme's own control byte given by -c (which
// turns identification off), and -p where blank pages are forced.
struct ChosenCase {
    size_t size;
    bool ramVariant;
    uint32_t crc;              // forged in, 0: none
    std::string dashB;         // "" for no -b
    std::string afterName;     // the status line after "a.wav", up to its end
    std::string scheme;        // as the diagnostics name it
    std::vector<std::string> reference;  // the options that make the same file
};

void PrintTo(const ChosenCase& c, std::ostream* out) {
    *out << c.size << (c.ramVariant ? " SC " : " ") << std::hex << c.crc << " " << c.dashB;
}

class ChosenScheme : public Image, public ::testing::WithParamInterface<ChosenCase> {};

TEST_P(ChosenScheme, StandsAgainstIdentification) {
    const ChosenCase& c = GetParam();
    Bytes image = tableImage(c.size, 14, c.ramVariant);
    std::fill_n(image.begin() + 512, 256, 0x00);  // one blank page
    if (c.crc) forgeCrc(image, 0x100, c.crc);
    writeFile("a.bin", image);
    std::vector<std::string> args = {"-d2"};
    if (!c.dashB.empty()) args.push_back(c.dashB);
    args.push_back("a.bin");
    RunResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    size_t status = result.out.find("a.bin -> "), meter = result.out.find('[');
    ASSERT_NE(status, std::string::npos) << result.out;
    EXPECT_EQ(result.out.substr(status, result.out.find("  File size") - status),
              "a.bin -> a.wav" + c.afterName + "  Bankswitch type   = " + c.scheme + "\n");
    EXPECT_EQ(result.out.find("\n", meter), std::string::npos) << "nothing after the meter";

    std::vector<std::string> reference = c.reference;
    reference.insert(reference.end(), {"-d0", "-oref.wav", "a.bin"});
    ASSERT_EQ(run(reference).status, 0);
    EXPECT_EQ(readFile("a.wav"), readFile("ref.wav"));
    EXPECT_EQ(readFile("a.bin"), image);
}

const std::string forcing = "Forcing blank pages to be transferred for\nbankswitch mode MB\n";

INSTANTIATE_TEST_SUITE_P(Image, ChosenScheme, ::testing::Values(
    ChosenCase{8192, false, 0, "-bFE", "\n", "FE", {"-bFE", "-cCC"}},
    ChosenCase{8192, false, 0, "-bF8SC", "\n", "F8SC", {"-bF8SC", "-cE6"}},
    ChosenCase{8192, true, 0, "-bE0", "\n", "E0", {"-bE0", "-cC1"}},
    ChosenCase{8192, true, 0, "-b3F", "\n", "3F", {"-b3F", "-cCE"}},
    ChosenCase{8192, false, 0x2843D776, "-bF8", "- Frogger II - Threedeep!\n", "F8", {"-bF8", "-cC6"}},
    ChosenCase{8192, true, 0x7D23E780, "-bf8sc", "- Decathlon\n", "F8SC", {"-bF8SC", "-cE6"}},
    ChosenCase{16384, false, 0, "-bF6SC", "\n", "F6SC", {"-bF6SC", "-cE4"}},
    ChosenCase{16384, false, 0, "-bE7", "\n", "E7", {"-bE7", "-cE3"}},
    ChosenCase{16384, false, 0xA972C32B, "-bF6", "- Dig Dug.bin\n", "F6", {"-bF6", "-cC4"}},
    ChosenCase{32768, false, 0, "-bF4SC", "\n", "F4SC", {"-bF4SC", "-cE2"}},
    ChosenCase{2048, false, 0x34AE2945, "-b2K", "- Magicard (CommaVid)\n", "2K", {"-b2K", "-cCA"}},
    ChosenCase{65536, false, 0, "-bMB", forcing + "\n", "MB", {"-bMB", "-cC9", "-p"}},
    // without -b identification chooses, as before
    ChosenCase{8192, false, 0, "", "\n", "F8", {"-bF8", "-cC6"}},
    ChosenCase{8192, false, 0x2843D776, "", "- Frogger II - Threedeep!\n", "E0", {"-bE0", "-cC1"}},
    ChosenCase{16384, false, 0xA972C32B, "", "- Dig Dug.bin\n", "F6SC", {"-bF6SC", "-cE4"}},
    ChosenCase{65536, false, 0, "", forcing + "\n", "MB", {"-cC9", "-p"}}));

TEST(Crc, KnownValues) {
    const std::string abc = "abc", digits = "123456789";
    EXPECT_EQ(imageCrc(reinterpret_cast<const uint8_t*>(abc.data()), abc.size()), 0x2969A8C0u);
    EXPECT_EQ(imageCrc(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0x00B059A9u);
    Bytes zeros(5000, 0);
    EXPECT_EQ(imageCrc(zeros.data(), zeros.size()), 0u);
    EXPECT_EQ(crcTable[1], 0xC0C00001u);
    EXPECT_EQ(crcTable[128], 0xA0000001u);
    EXPECT_EQ(crcTable[255], 0x40400000u);
    // the report's CRC-32 is the common one, whose check value is that of "123456789"
    EXPECT_EQ(fileCrc32(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0xCBF43926u);
}

struct KnownCase {
    size_t size;
    uint32_t crc;
    bool ramVariant;
    const char* title;
    uint8_t control;
    size_t startPage;
};

void PrintTo(const KnownCase& c, std::ostream* out) { *out << c.title; }

class Known : public Image, public ::testing::WithParamInterface<KnownCase> {};

TEST_P(Known, ImageIsIdentifiedByItsCrc) {
    const KnownCase& c = GetParam();
    Bytes image = tableImage(c.size, 6, c.ramVariant);
    forgeCrc(image, 0x100, c.crc);  // behind the first 256 bytes, before any start address
    writeFile("a.bin", image);
    std::string out;
    Bytes header = headerOf({"-d1"}, pagesSent(c.size, c.ramVariant), &out);
    EXPECT_EQ(header[2], c.control);
    EXPECT_EQ(header[0] | header[1] << 8, addressOfPage(c.startPage));
    EXPECT_NE(out.find(std::string("a.bin -> a.wav- ") + c.title + "\n"), std::string::npos) << out;
    // a control byte given with -c turns identification off
    headerOf({"-d1", "-c01"}, pagesSent(c.size, c.ramVariant), &out);
    EXPECT_EQ(out.find(c.title), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Image, Known, ::testing::Values(
    KnownCase{2048, 0x34AE2945, false, "Magicard (CommaVid)", 0xEA, 7},
    KnownCase{2048, 0x266BD1B6, false, "Video Life (CommaVid)", 0xEA, 7},
    KnownCase{8192, 0x2843D776, false, "Frogger II - Threedeep!", 0xC1, 31},
    KnownCase{8192, 0xB8BB2361, true, "Gyruss (PAL)", 0xC1, 31},
    KnownCase{8192, 0x8D70FA42, false, "Espial", 0xCE, 31},
    KnownCase{8192, 0x2C34898F, false, "Springer", 0xCE, 31},
    KnownCase{8192, 0x7D23E780, false, "Decathlon", 0xCC, 15},
    KnownCase{8192, 0x94E8DF6B, true, "Space Shuttle (PAL)", 0xCC, 15},
    // the RAM-variant test sets F6 first, the list sets F6SC again
    KnownCase{16384, 0xA972C32B, false, "Dig Dug.bin", 0xE4, 15},
    KnownCase{16384, 0xBD75D92B, false, "Off the Wall", 0xE4, 15},
    KnownCase{16384, 0x24C35820, false, "Burgertime.bin", 0xE3, 63},
    KnownCase{16384, 0x5C161FE4, true, "Masters of the Universe - The Power of He-Man", 0xE3, 63}));

TEST_F(Image, KnownCrcOfAnotherSizeIsNoMatch) {
    Bytes image;
    image = tableImage(4096, 8);
    forgeCrc(image, 0x100, 0x2843D776);
    writeFile("a.bin", image);
    EXPECT_EQ(headerOf({"-d0"}, 16)[2], 0xC8);
}

TEST_F(Image, RamVariantTestComparesEveryBankWithTheFirstByte) {
    // the second bank starts with 0xFF where the first has 0x00: the plain scheme
    Bytes image = tableImage(8192, 9);
    std::fill_n(image.begin(), 256, 0x00);
    std::fill_n(image.begin() + 4096, 256, 0xFF);
    writeFile("a.bin", image);
    EXPECT_EQ(headerOf({"-d0"}, 30)[2], 0xC6) << "F8";
    // only the first 256 bytes of each bank are examined
    image = tableImage(8192, 9, true);
    image[256] = static_cast<uint8_t>(image[0] + 1);
    writeFile("a.bin", image);
    EXPECT_EQ(headerOf({"-d0"}, 30)[2], 0xE6) << "F8SC";
}

class Native : public Image {
protected:
    // An 8448- or 32767-byte image whose load header page holds the given values.
    Bytes loadHeaderImage(size_t size, uint8_t pageCount, uint8_t multiLoad) {
        Bytes image = randomImage(size, 10);
        Bytes header = hexBytes("00 F8 1D");
        std::copy(header.begin(), header.end(), image.begin() + 8192);
        image[8192 + 3] = pageCount;
        image[8192 + 5] = multiLoad;
        for (int i = 0; i < 24; ++i) image[8192 + 16 + i] = static_cast<uint8_t>(0xE0 + i);  // the page list
        return image;
    }
};

TEST_F(Native, LoadHeaderPageGivesHeaderValuesAndPlacement) {
    for (size_t size : {8448u, 32767u}) {
        writeFile("a.bin", loadHeaderImage(size, 0x18, 0x05));
        std::vector<std::string> args = {"-r", "-d0", "a.bin"};
        ASSERT_EQ(run(args).status, 0);
        std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav")), {24});
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].header, hexBytes("00 F8 1D 18 FD 05 24 02")) << size;
        for (int i = 0; i < 24; ++i) EXPECT_EQ(loads[0].pages[i][0], 0xE0 + i) << "page " << i;
    }
    // -s, -c and -m replace the start address, control byte and multiload byte only
    Bytes header = headerOf({"-d0", "-sF000", "-c01", "-m07"}, 24);
    EXPECT_EQ(header[0] | header[1] << 8, 0xF000);
    EXPECT_EQ(header[2], 0x01);
    EXPECT_EQ(header[3], 0x18);
    EXPECT_EQ(header[5], 0x07);
}

// A page count of 0 stands for 256 to the device: an image all of blank pages sends its
// first page, and the load verifies (its one-bit cycles, smoothed over three samples, a
// hair off the mean the header tone gave).
TEST_F(Image, AllBlankImageSendsItsFirstPage) {
    for (auto [fill, margin] : {std::pair<uint8_t, int>{0x00, 100}, {0xFF, 99}}) {
        writeFile("a.bin", Bytes(4096, fill));
        ASSERT_EQ(run({"-r", "-d0", "a.bin"}).status, 0);
        std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav")), {1});
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].header[3], 1) << int(fill);
        EXPECT_EQ(loads[0].pages[0][pageDataAt], fill);
        ASSERT_EQ(run({"-d0", "-oa.wav", "a.bin"}).status, 0);
        RunResult verdict = run({"--verify", "-d0", "a.wav"});
        EXPECT_EQ(verdict.status, 0) << verdict.out;
        EXPECT_EQ(verdict.out, "a.wav: verified (1 load, 1 page, margin " + std::to_string(margin) + " %)\n");
    }
}

TEST_F(Native, PageCountZeroSendsNoPage) {
    writeFile("a.bin", loadHeaderImage(8448, 0, 0));
    Bytes header = headerOf({"-d0"}, 0);
    EXPECT_EQ(header[3], 0x00);
    EXPECT_EQ(header[6], 0x00);
    EXPECT_EQ(header[7], 0x01);
}

TEST_F(Native, PageCountBeyondThePageListIsRefused) {
    writeFile("a.bin", loadHeaderImage(8448, 25, 0));
    RunResult result = run({"-d0", "a.bin"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "ERROR: the load header page of a.bin names 25 pages, more than the 24 it can place\n");
    EXPECT_FALSE(exists("a.wav"));
}

TEST_F(Native, SixKImageFillsBanksZeroToTwo) {
    writeFile("a.bin", tableImage(6144, 11));
    ASSERT_EQ(run({"-r", "-d0", "-bF8", "a.bin"}).status, 0);
    std::vector<Load> loads = parseLoads(streamOf(readFile("a.wav")), {24});
    for (int i = 0; i < 24; ++i) EXPECT_EQ(loads[0].pages[i][0], i % 8 * 4 + i / 8) << "page " << i;
}

TEST_F(Image, MbImageForcesBlankPagesForTheRestOfTheRun) {
    Bytes mb = tableImage(65536, 12);
    std::fill_n(mb.begin() + 256, 256, 0x00);  // one blank page
    writeFile("mb.bin", mb);
    Bytes small = tableImage(2048, 13);
    std::fill_n(small.begin(), 256, 0xEE);
    writeFile("a.bin", small);

    RunResult result = run({"-r", "-d0", "mb.bin", "a.bin"});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "Fname: mb Ext: \nForcing blank pages to be transferred for\nbankswitch mode MB\nFname: a Ext: \n");
    std::vector<Load> loads = parseLoads(streamOf(readFile("mb.wav")), {256});
    EXPECT_EQ(loads[0].header[3], 0x00) << "256 pages";
    EXPECT_EQ(loads[0].header[6], 0x24) << "pacing of the 255 pages with data: 256 + 255 * 256 / 21 = 0xD24";
    EXPECT_EQ(loads[0].header[7], 0x0D);
    EXPECT_EQ(parseLoads(streamOf(readFile("a.wav")), {8})[0].header[3], 8) << "blank page sent as well";

    // with -c there is no identification and so no forcing
    result = run({"-r", "-d0", "-c01", "mb.bin", "a.bin"});
    EXPECT_EQ(result.out, "Control byte set to 01\nFname: mb Ext: \nFname: a Ext: \n");
    EXPECT_EQ(parseLoads(streamOf(readFile("a.wav")), {7})[0].header[3], 7);
}

}  // namespace
