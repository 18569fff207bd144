/*
 * Makes ROM images, runs the program on them through the shell and takes its output files apart
 * for comparison. A test writes an image into its scratch folder, then run quotes the arguments
 * and hands them to runWords, which starts the binary there with its streams redirected to files.
 * The result comes back through readFile: streamOf drops the clearing tone of a raw file and
 * parseLoads cuts the rest into loads, while decodeSquareSamples recovers bytes from audio
 * samples. The file helpers and runners share dir, so SetUp must have run before them.
 */
#include "testSupport.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

#include "image/crc.h"

namespace fs = std::filesystem;

Bytes randomImage(size_t size, uint32_t seed) {
    // The standard fixes the output of mt19937, so a seed gives the same image everywhere; each
    // byte is the low 8 bits of one draw.
    std::mt19937 random(seed);
    Bytes image(size);
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(random());
    return image;
}

Bytes startingImage(size_t size, uint32_t seed, uint16_t start) {
    Bytes image = randomImage(size, seed);
    // Images under 2048 bytes get no address. Any size above 2048 uses 0xFFC, so it must reach at
    // least 4094 bytes or the bounds check in putAddress throws.
    if (size >= 2048) putAddress(image, size == 2048 ? 0x7FC : 0xFFC, start);
    return image;
}

void putAddress(Bytes& image, size_t offset, uint16_t address) {
    image.at(offset) = address & 0xFF;
    image.at(offset + 1) = address >> 8;
}

// With initial value 0 and no final inversion the CRC is linear over GF(2): the CRC of
// a xor b is the xor of their CRCs. The 32 bits at offset are solved for the target.
void forgeCrc(Bytes& image, size_t offset, uint32_t target) {
    // With the four bytes at zero, rest is what all other bytes contribute, and the bits solved
    // for have to supply target ^ rest.
    for (int i = 0; i < 4; ++i) image[offset + i] = 0;
    uint32_t rest = imageCrc(image.data(), image.size());
    std::array<uint32_t, 32> column{};
    for (int bit = 0; bit < 32; ++bit) {
        // An image with one bit set has as its CRC exactly what that bit contributes. Bit 10, for
        // example, is mask 0x04 in the byte at offset + 1.
        Bytes single(image.size(), 0);
        single[offset + bit / 8] = static_cast<uint8_t>(1 << (bit % 8));
        column[bit] = imageCrc(single.data(), single.size());
    }
    // Gaussian elimination: rows are CRC bits, unknowns the 32 image bits.
    std::array<uint64_t, 32> rows{};  // bits 0..31: coefficients, bit 32: right-hand side
    for (int r = 0; r < 32; ++r) {
        // Row r says that the chosen image bits whose columns have CRC bit r set must xor to bit r
        // of target ^ rest.
        for (int bit = 0; bit < 32; ++bit) rows[r] |= static_cast<uint64_t>((column[bit] >> r) & 1) << bit;
        rows[r] |= static_cast<uint64_t>(((target ^ rest) >> r) & 1) << 32;
    }
    for (int bit = 0; bit < 32; ++bit) {
        // Rows above this one already belong to earlier unknowns, so the search for a pivot starts
        // at the diagonal.
        int pivot = bit;
        while (pivot < 32 && !((rows[pivot] >> bit) & 1)) ++pivot;
        // A failed assertion returns from here, leaving the four bytes zeroed.
        ASSERT_LT(pivot, 32) << "the bits at this offset cannot reach every CRC";
        std::swap(rows[bit], rows[pivot]);
        // Clearing the unknown from the rows above as well as below leaves one coefficient in each
        // row, so bit 32 of row n is directly the value of image bit n.
        for (int r = 0; r < 32; ++r) {
            if (r != bit && ((rows[r] >> bit) & 1)) rows[r] ^= rows[bit];
        }
    }
    for (int bit = 0; bit < 32; ++bit) {
        if ((rows[bit] >> 32) & 1) image[offset + bit / 8] |= static_cast<uint8_t>(1 << (bit % 8));
    }
}

Bytes hexBytes(const std::string& text) {
    std::istringstream in(text);
    Bytes bytes;
    // Reading stops at the first word that is not hex, and a value above FF keeps its low byte
    // only.
    unsigned value;
    while (in >> std::hex >> value) bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

uint32_t le32(const Bytes& bytes, size_t offset) {
    // The top byte is cast first because it would otherwise promote to int, where shifting 0x80 or
    // more by 24 reaches the sign bit.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// The range must lie inside bytes; nothing is clipped here, unlike in streamOf.
Bytes slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
}

void ScratchTest::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "romsongTest-" + std::string(test->test_suite_name()) + "-" + test->name();
    for (char& c : name) {
        if (c == '/') c = '_';  // parameterised tests have slashes in their names
    }
    // mkdtemp gives every run a folder of its own, so two test runs at once never share one.
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder " + pattern);
    dir = pattern;
}

void ScratchTest::TearDown() {
    // A failed test keeps its folder, so its files can be looked at.
    if (!HasFailure()) fs::remove_all(dir);
}

void ScratchTest::writeFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream file(dir / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty.
Bytes ScratchTest::readFile(const std::string& name) const {
    std::ifstream file(dir / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::map<std::string, Bytes> ScratchTest::files() const {
    std::map<std::string, Bytes> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_regular_file() && name != ".stdin" && name != ".stdout" && name != ".stderr") {
            found[name] = readFile(name);
        }
    }
    return found;
}

namespace {

// Wraps text in single quotes, where the shell expands nothing. A quote inside closes the string,
// adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

RunResult ScratchTest::run(const std::vector<std::string>& args, const std::string& input) const {
    std::string words;
    for (const std::string& arg : args) words += " " + quoted(arg);
    return runWords(words, input);
}

RunResult ScratchTest::runWords(const std::string& words, const std::string& input) const {
    {
        // The inner scope closes the stream, so the input is on disk before the command reads it.
        std::ofstream in(dir / ".stdin", std::ios::binary);
        in << input;
    }
    // words stays unquoted so that the shell splits it; run has already quoted each of its
    // arguments. The redirections come after cd and so land in the scratch folder.
    std::string command = "cd " + quoted(dir.string()) + " && " + quoted(ROMSONG_BINARY) + " " + words +
                          " <.stdin >.stdout 2>.stderr";
    int raw = std::system(command.c_str());
    RunResult result;
    // The exit code means something only after a normal exit; otherwise the status is -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(dir / ".stdout");
    result.err = slurp(dir / ".stderr");
    return result;
}

std::optional<std::string> ScratchTest::shell(const std::string& command) const {
    // The parentheses gather the output of a whole chain of commands, standard error included, in
    // .shell. A failure also marks the running test as failed.
    int raw = std::system(("cd " + quoted(dir.string()) + " && (" + command + ") >.shell 2>&1").c_str());
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
        ADD_FAILURE() << command << " failed:\n" << slurp(dir / ".shell");
        return std::nullopt;
    }
    return slurp(dir / ".shell");
}

std::string reportWithoutName(const RunResult& result, const std::string& name) {
    std::string text = result.out;
    // The search resumes where the name was cut out; name must not be empty, or the loop would
    // never advance.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) text.erase(at, name.size());
    return text;
}

std::string sourceFile(const std::string& relativePath) {
    return slurp(fs::path(SOURCE_DIR) / "tests" / relativePath);
}

std::vector<Transcript> readTranscripts(const std::string& relativePath) {
    std::istringstream in(sourceFile(relativePath));
    std::vector<Transcript> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) continue;
        // Lines before the first command are dropped, and an empty line after one counts as
        // expected output. "$ -q a.bin", "done", "2> oops" gives the words "-q a.bin", expected
        // "done\n" and expectedErr "oops\n".
        if (line.rfind("$ ", 0) == 0) {
            cases.push_back({line.substr(2), "", ""});
        } else if (!cases.empty() && line.rfind("2> ", 0) == 0) {
            cases.back().expectedErr += line.substr(3) + "\n";
        } else if (!cases.empty()) {
            cases.back().expected += line + "\n";
        }
    }
    return cases;
}

Bytes streamOf(const Bytes& raw, size_t clearingBytes) {
    return Bytes(raw.begin() + static_cast<long>(std::min(clearingBytes, raw.size())), raw.end());
}

namespace {

// Moves at past the run of 0x55 bytes, so the caller goes on at the byte that ended it.
size_t countTone(const Bytes& stream, size_t& at) {
    size_t start = at;
    while (at < stream.size() && stream[at] == 0x55) ++at;
    return at - start;
}

}  // namespace

std::vector<Load> parseLoads(const Bytes& stream, const std::vector<int>& pagesPerLoad) {
    // A stream that ends early fails the test; what is missing reads as zeros, so that
    // every load and page record asked for is there for the caller to compare.
    auto record = [&](size_t at, size_t bytes) {
        Bytes part(bytes, 0);
        if (at < stream.size()) std::copy_n(stream.begin() + static_cast<long>(at), std::min(bytes, stream.size() - at), part.begin());
        return part;
    };
    std::vector<Load> loads;
    size_t at = 0;
    for (int pages : pagesPerLoad) {
        Load load;
        // Only the first load has its header tone counted here. Between loads the gap tone and the
        // next header tone are one run of 0x55, already counted in the earlier load's toneAfter:
        // 1377 + 688 = 2065.
        if (loads.empty()) load.headerTone = countTone(stream, at);
        EXPECT_EQ(record(at, 1)[0], 0x54) << "sync byte at " << at;
        load.header = record(at + 1, 8);
        // One sync byte and 8 header bytes; each page record then takes 2 bytes of its own and 256
        // of data.
        at += 9;
        for (int p = 0; p < pages; ++p, at += 258) load.pages.push_back(record(at, 258));
        load.toneAfter = countTone(stream, at);
        loads.push_back(load);
    }
    EXPECT_EQ(at, stream.size()) << "the stream does not end after the last load";
    return loads;
}

Bytes decodeSquareSamples(const Bytes& samples, int zeroLen, int oneLen) {
    Bytes bytes;
    size_t at = 0;
    int bits = 0;
    uint8_t value = 0;
    while (at < samples.size()) {
        // A zero bit and a one bit differ in the length of their low half.
        size_t low = 0;
        while (at + low < samples.size() && samples[at + low] < 128) ++low;
        // Halving rounds down, which fits odd lengths because their middle sample is 128 and ends
        // the low run: length 7 has 3 low samples. The two halves must differ, or every bit reads
        // as a one.
        bool one = static_cast<int>(low) == oneLen / 2;
        EXPECT_TRUE(one || static_cast<int>(low) == zeroLen / 2) << "no bit waveform at sample " << at;
        // Without a known bit length the start of the next bit is unknown, so only the bytes
        // completed so far are returned.
        if (!one && static_cast<int>(low) != zeroLen / 2) return bytes;
        at += one ? oneLen : zeroLen;
        // Bits arrive highest first: 0, 1, 0, 1, 0, 1, 0, 1 builds 0x55. Fewer than 8 bits left at
        // the end are dropped.
        value = static_cast<uint8_t>(value << 1 | one);
        if (++bits == 8) {
            bytes.push_back(value);
            bits = 0;
            value = 0;
        }
    }
    return bytes;
}
