// Helpers for tests that run the real binary in a scratch folder on images they make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Seeded random bytes: every page holds data, as good as never a blank one.
Bytes randomImage(size_t size, uint32_t seed);
// A random image whose start address, 0xF000 unless given, stands where a 2K or 4K
// image keeps it (file offset 0x7FC or 0xFFC).
Bytes startingImage(size_t size, uint32_t seed, uint16_t start = 0xF000);
// Puts a 16-bit address at offset (low byte first).
void putAddress(Bytes& image, size_t offset, uint16_t address);
// Changes the four bytes at offset so that the image's CRC becomes target.
void forgeCrc(Bytes& image, size_t offset, uint32_t target);
// Bytes from hex text such as "00 F0 C8".
Bytes hexBytes(const std::string& text);
uint32_t le32(const Bytes& bytes, size_t offset);
// count bytes from offset `from`
Bytes slice(const Bytes& bytes, size_t from, size_t count);

// A scratch folder of its own for every test, removed afterwards.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path path(const std::string& name) const { return dir / name; }
    void writeFile(const std::string& name, const Bytes& bytes) const;
    Bytes readFile(const std::string& name) const;
    bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
    // Every file under the folder by its path there, with its bytes; the run's own
    // .stdin, .stdout and .stderr left out.
    std::map<std::string, Bytes> files() const;
    // Runs romsong with the arguments in the scratch folder; stdin from `input`.
    RunResult run(const std::vector<std::string>& args, const std::string& input = "") const;
    // Runs romsong with arguments written as shell words, such as "-q game.bin".
    RunResult runWords(const std::string& words, const std::string& input = "") const;
    // Runs a shell command (another program: sox, ffmpeg) in the scratch folder; its
    // standard output, or nothing when it fails.
    std::optional<std::string> shell(const std::string& command) const;
    std::filesystem::path dir;
};

// A run's standard output with every mention of the file `name` taken out, to compare
// the reports of two files of the same samples.
std::string reportWithoutName(const RunResult& result, const std::string& name);

// A file beside the tests, read whole.
std::string sourceFile(const std::string& relativePath);

// A command line and what the run must print, as kept in the transcript files beside the
// tests: a line "$ " with the arguments as shell words, then the expected text; lines that
// begin with "2> " are expected on standard error.
struct Transcript {
    std::string words;
    std::string expected;
    std::string expectedErr;
};
inline void PrintTo(const Transcript& c, std::ostream* out) { *out << c.words; }
// The cases of a transcript file; lines that begin with "# " are comments.
std::vector<Transcript> readTranscripts(const std::string& relativePath);

// The stream bytes of a raw file, the clearing tone's samples skipped.
Bytes streamOf(const Bytes& raw, size_t clearingBytes = 4386);

// A load as it stands in the stream.
struct Load {
    size_t headerTone = 0;   // 0x55 bytes before the sync byte
    Bytes header;            // the 8-byte header record
    std::vector<Bytes> pages;  // each 258-byte page record
    size_t toneAfter = 0;    // 0x55 bytes after the load (gap or trailer tone)
};
// Splits a stream into its loads; pagesPerLoad gives the number of page records of each.
std::vector<Load> parseLoads(const Bytes& stream, const std::vector<int>& pagesPerLoad);

// Reads back the bytes that square bit waveforms of the given lengths carry.
Bytes decodeSquareSamples(const Bytes& samples, int zeroLen, int oneLen);
