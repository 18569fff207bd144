// romsong --verify and --decode from the outside: what they print, what they write, and
// which recordings they accept.
#include <bitset>
#include <cstdlib>
#include <functional>

#include "../testSupport.h"
#include "stream/streamFormat.h"
#include "wavMaker.h"

namespace {

class Verify : public ScratchTest {
protected:
    // Converts a 4096-byte image (16 pages) to a.wav with the options.
    void convert(std::vector<std::string> options, const std::string& output = "a.wav") {
        writeFile("a.bin", startingImage(4096, 21));
        options.insert(options.end(), {"-d0", "-o" + output, "a.bin"});
        ASSERT_EQ(run(options).status, 0);
    }
    // Runs python3 on a script with the scratch folder as its working folder.
    int python(const std::string& script) {
        writeFile("check.py", Bytes(script.begin(), script.end()));
        return std::system(("cd '" + dir.string() + "' && python3 check.py").c_str());
    }
};

TEST_F(Verify, RawStreamReportIsExact) {
    writeFile("a.bin", startingImage(2048, 5));
    ASSERT_EQ(run({"-r", "-d0", "a.bin"}).status, 0);
    RunResult result = run({"--verify", "a.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "a.wav: raw load stream\n"
              "load 1 at offset 5074: start F000, 8 pages\n"
              "a.wav: verified (1 load, 8 pages)\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(Verify, AudioReportGivesALinePerLoad) {
    convert({"-k", "-f4"});
    RunResult result = run({"--verify", "a.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              "a.wav: 22050 Hz, mono\n"
              "load 1 at 1.097 s: start F000, 16 pages, margin 100 %\n"
              "a.wav: verified (1 load, 16 pages, margin 100 %)\n");
}

struct Damage {
    std::vector<std::string> options;
    size_t clearing;  // samples of clearing tone
    int zero, one;    // bit cycle lengths
    int page;         // the page record whose bits are changed
};

void PrintTo(const Damage& damage, std::ostream* out) {
    for (const std::string& option : damage.options) *out << option << " ";
    *out << "page " << damage.page;
}

class Damages : public Verify, public ::testing::WithParamInterface<Damage> {};

// Two neighbouring bits of a data byte trade places: a handful of samples change, the
// cycles stay as many and as long, and only that page's checksum breaks.
TEST_P(Damages, ChangedSamplesInOnePageNameThatPage) {
    const Damage& damage = GetParam();
    std::vector<std::string> raw = damage.options;
    raw.push_back("-r");
    convert(raw, "a.raw");
    convert(damage.options);
    Bytes stream = streamOf(readFile("a.raw"), damage.clearing);
    Bytes wav = readFile("a.wav");
    auto length = [&](uint8_t byte) { return static_cast<size_t>(std::bitset<8>(byte).count() * damage.one + (8 - std::bitset<8>(byte).count()) * damage.zero); };
    size_t tone = 0;
    while (stream[tone] == toneByte) ++tone;
    size_t target = tone + 1 + 8 + static_cast<size_t>(damage.page) * 258 + 2 + 100;
    while (stream[target] == 0x00 || stream[target] == 0xFF) ++target;
    size_t at = 44 + damage.clearing;
    for (size_t i = 0; i < target; ++i) at += length(stream[i]);
    int bit = 7;
    while (((stream[target] >> bit) & 1) == ((stream[target] >> (bit - 1)) & 1)) --bit;
    for (int b = 7; b > bit; --b) at += static_cast<size_t>((stream[target] >> b) & 1 ? damage.one : damage.zero);
    size_t first = static_cast<size_t>((stream[target] >> bit) & 1 ? damage.one : damage.zero);
    size_t second = static_cast<size_t>((stream[target] >> (bit - 1)) & 1 ? damage.one : damage.zero);
    std::rotate(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at + first),
                wav.begin() + static_cast<long>(at + first + second));
    writeFile("a.wav", wav);
    RunResult result = run({"--verify", "a.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("a.wav: NOT verified (load 1: checksum wrong in 1 page (" + std::to_string(damage.page + 1) + ")"),
              std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Verify, Damages, ::testing::Values(
    Damage{{}, 4386, 6, 10, 0},
    Damage{{"-f0"}, 4386, 15, 21, 7},   // sampled sine cycles
    Damage{{"-k", "-f1"}, 2184, 3, 7, 15}
));

// One bit cycle dropped from the last page: where the shifted record still sums right,
// only the tone after it, which then reads AA where 55 belongs, shows the slip.
TEST_F(Verify, ABitLostInTheLastPageIsNoVerifiedLoad) {
    convert({"-r"}, "a.raw");
    convert({});
    Bytes stream = streamOf(readFile("a.raw"));
    Bytes wav = readFile("a.wav");
    size_t tone = 0;
    while (stream[tone] == toneByte) ++tone;
    size_t lastPage = tone + 1 + headerRecordSize + 15 * pageRecordSize;
    auto bitAt = [&](size_t bit) { return (stream[bit / 8] >> (7 - bit % 8)) & 1; };
    size_t sample = 44 + 4386;  // the first cycle of the last page
    for (size_t bit = 0; bit < lastPage * 8; ++bit) sample += bitAt(bit) ? 10 : 6;
    size_t tried = 0;
    for (size_t lost = 0; lost < pageRecordSize * 8; ++lost) {
        size_t first = lastPage * 8, sum = 0;
        for (size_t i = 0; i < pageRecordSize * 8; ++i) {
            size_t bit = first + i + (i >= lost);  // the bits after the lost one move up by one
            sum += static_cast<size_t>(bitAt(bit)) << (7 - i % 8);
        }
        if (sum % 256 != recordSum) continue;
        ++tried;
        size_t at = sample;
        for (size_t i = 0; i < lost; ++i) at += bitAt(first + i) ? 10 : 6;
        Bytes damaged = wav;
        damaged.erase(damaged.begin() + static_cast<long>(at), damaged.begin() + static_cast<long>(at + (bitAt(first + lost) ? 10 : 6)));
        writeFile("b.wav", damaged);
        RunResult result = run({"--verify", "b.wav"});
        EXPECT_EQ(result.status, 1) << "bit " << lost;
        EXPECT_NE(result.out.find("b.wav: NOT verified (load 1: the tone after its last page is out of byte phase"),
                  std::string::npos) << "bit " << lost << "\n" << result.out;
        EXPECT_NE(result.out.find("likely cause: a slip"), std::string::npos) << result.out;
    }
    EXPECT_GT(tried, 0u);
    EXPECT_EQ(run({"--verify", "a.wav"}).status, 0);
}

// The first load of two loses its sync byte and header record to a dropout: its 16 pages
// belong to no load, and the file that carries the second load whole is NOT verified for
// them.
TEST_F(Verify, DataOfNoLoadIsNoVerifiedFile) {
    writeFile("a.bin", startingImage(4096, 21));
    writeFile("b.bin", startingImage(2048, 22));
    ASSERT_EQ(run({"-d0", "-r", "-otape.raw", "a.bin+b.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-otape.wav", "a.bin+b.bin"}).status, 0);
    Bytes stream = streamOf(readFile("tape.raw"));
    size_t sync = 0;
    while (stream[sync] == toneByte) ++sync;
    ASSERT_EQ(stream[sync], syncByte);
    auto sampleOf = [&](size_t byte) {
        size_t at = 44 + 4386;
        for (size_t i = 0; i < byte * 8; ++i) at += (stream[i / 8] >> (7 - i % 8)) & 1 ? 10 : 6;
        return static_cast<long>(at);
    };
    Bytes wav = readFile("tape.wav");
    ASSERT_EQ(run({"--verify", "tape.wav"}).status, 0);
    std::fill(wav.begin() + sampleOf(sync), wav.begin() + sampleOf(sync + 1 + headerRecordSize), 128);
    writeFile("tape.wav", wav);
    RunResult result = run({"--verify", "tape.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("tape.wav: NOT verified (1 load, 8 pages, 1 stretch of signal that is no load, the first at 1.1"),
              std::string::npos) << result.out;
}

// At 22050 Hz a zero cycle is 6 128 252: its high half is one sample. That sample brought
// down near the mid level leaves every cycle's length as it was, but a little noise more
// would lose the crossing and merge two zeros into a cycle read as a one: the margin
// says so, at that cycle.
TEST_F(Verify, ACrossingThatBarelyPassesIsMarginal) {
    convert({"-k", "-r"}, "a.raw");
    convert({"-k"});
    Bytes stream = streamOf(readFile("a.raw"), 2184);
    size_t tone = 0;
    while (stream[tone] == toneByte) ++tone;
    size_t target = tone + 1 + headerRecordSize + 4 * pageRecordSize + 100;  // page 5
    while ((stream[target] & 0x80) != 0) ++target;                          // its first bit a zero
    size_t at = 44 + 2184;
    for (size_t bit = 0; bit < target * 8; ++bit) at += (stream[bit / 8] >> (7 - bit % 8)) & 1 ? 7 : 3;
    Bytes wav = readFile("a.wav");
    ASSERT_EQ(wav[at + 2], 252);
    EXPECT_EQ(run({"--verify", "a.wav"}).out.find("marginal"), std::string::npos);
    wav[at + 2] = 148;
    writeFile("a.wav", wav);
    RunResult result = run({"--verify", "a.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("a.wav: verified, marginal (1 load, 16 pages, margin "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" in load 1 page 5/16)"), std::string::npos) << result.out;
}

// Gaussian noise under a -k file of 8 pages, seed 1; it fails at 11 dB. At 20 dB its bits
// lie far from the decision. At 14 dB its weakest bit lies above the marginal band, an
// extreme that tells badly how close another reading's would come, while the weakest bits
// of its pages average less than half the way: marginal for that, which --strict refuses,
// naming the load, and --json gives the mean. At 13 dB the weakest bit lies in the band, and
// the verdict names its place as before (the mean is in --json still).
TEST_F(Verify, AFileAtItsEdgeIsMarginalAndACleanOneIsNot) {
    struct Case {
        const char* snr;
        const char* line;        // the verdict
        const char* where;       // under --strict, "" when it passes
        const char* closePages;  // in --json, "" when absent
    };
    const Case cases[] = {
        {"20", "verified (1 load, 8 pages, margin 76 %)", "", ""},
        {"14",
         "verified, marginal (1 load, 8 pages, margin 33 %, bit cycles spread close to the 0/1 decision in load 1 (its "
         "pages' weakest bits average 42 %))",
         "load 1", "\"closePages\": {\n        \"load\": 1,\n        \"meanMargin\": 42.4\n      },"},
        {"13", "verified, marginal (1 load, 8 pages, margin 21 % at 2.361 s in load 1 page 3/8)", "load 1 page 3, 2.361 s",
         "\"closePages\": {\n        \"load\": 1,\n        \"meanMargin\": 33.8\n      },"},
    };
    writeFile("a.bin", startingImage(2048, 5));
    ASSERT_EQ(run({"-k", "-d0", "-oa.wav", "a.bin"}).status, 0);
    for (const Case& test : cases) {
        std::string degrade = "cd '" + dir.string() + "' && python3 '" + SOURCE_DIR + "/bench/degrade.py' a.wav n.wav noise " +
                              test.snr + " 1";
        ASSERT_EQ(std::system(degrade.c_str()), 0);
        RunResult plain = run({"--verify", "-d0", "n.wav"});
        EXPECT_EQ(plain.status, 0) << test.snr;
        EXPECT_EQ(plain.out, "n.wav: " + std::string(test.line) + "\n") << test.snr;
        RunResult strict = run({"--verify", "--strict", "n.wav"});
        std::string refused = "n.wav: NOT " + std::string(test.line) + "\n  where: " + test.where +
                              "\n  likely cause: marginal: it verified, but bit cycles came close to the 0/1 decision\n"
                              "  next step: convert at a lower speed (-f1), turn the player's effects off, or play a lossless "
                              "file (WAV or FLAC)\n";
        EXPECT_EQ(strict.status, *test.where ? 1 : 0) << test.snr;
        if (*test.where) {
            ASSERT_GE(strict.out.size(), refused.size()) << strict.out;
            EXPECT_EQ(strict.out.substr(strict.out.size() - refused.size()), refused) << test.snr;
        }
        std::string json = run({"--verify", "--json", "n.wav"}).out;
        EXPECT_EQ(json.find("closePages") != std::string::npos, *test.closePages != 0) << test.snr << json;
        if (*test.closePages) {
            EXPECT_NE(json.find(test.closePages), std::string::npos) << json.substr(json.find("closestIn"), 120);
        }
    }
}

// Gaussian noise 13 dB below a -k file, seed 1: page 11 slips under every band, no reading
// recovers it, and --decode writes its image only when asked, naming the pages.
TEST_F(Verify, APageNoReadingRecoversIsNotVerifiedAndNamed) {
    convert({"-k"});
    std::string degrade = "cd '" + dir.string() + "' && python3 '" + SOURCE_DIR + "/bench/degrade.py' a.wav n.wav noise 13 1";
    ASSERT_EQ(std::system(degrade.c_str()), 0);
    RunResult refused = run({"--decode", "-oback.bin", "n.wav"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("n.wav: NOT verified, marginal (load 1: checksum wrong in 6 pages (11, 12, 13, 14, 15, 16)"),
              std::string::npos) << refused.out;
    EXPECT_FALSE(exists("back.bin"));
    RunResult kept = run({"--decode", "--keep-failed", "-oback.bin", "n.wav"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.out.find("  pages with a wrong checksum: 11, 12, 13, 14, 15, 16\n"), std::string::npos) << kept.out;
    EXPECT_NE(readFile("back.bin"), readFile("a.bin"));
}

// The benches' image (4096 random bytes, seeded 3) converted with the options and degraded
// by bench/degrade.py: a record that fails is read right by a harder reading than the
// device's, another detector or the shape of its cycles. --verify says the device would most
// likely fail there; --decode --keep-failed names the reading and recovers the very image.
struct Rereading {
    const char* name;
    std::vector<std::string> options;
    const char* degradation;
    const char* verdict;
    const char* decoded;
};
void PrintTo(const Rereading& rereading, std::ostream* out) { *out << rereading.name; }

class Rereadings : public Verify, public ::testing::WithParamInterface<Rereading> {};

TEST_P(Rereadings, ARecordOnlyAHarderReadingGivesIsNotVerifiedButDecodes) {
    const Rereading& c = GetParam();
    if (std::string(c.degradation).rfind("mp3", 0) == 0 && std::system("ffmpeg -version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ASSERT_EQ(python("import random\n"
                     "rng = random.Random(3)\n"
                     "open('a.bin', 'wb').write(bytes(rng.getrandbits(8) for _ in range(4096)))\n"),
              0);
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"-d0", "-oa.wav", "a.bin"});
    ASSERT_EQ(run(options).status, 0);
    std::string degrade = "cd '" + dir.string() + "' && python3 '" + SOURCE_DIR + "/bench/degrade.py' a.wav m.wav " + c.degradation;
    ASSERT_EQ(std::system(degrade.c_str()), 0);
    RunResult verified = run({"--verify", "m.wav"});
    EXPECT_EQ(verified.status, 1);
    EXPECT_NE(verified.out.find(c.verdict), std::string::npos) << verified.out;
    RunResult result = run({"--decode", "--keep-failed", "-oback.bin", "m.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find(std::string("  read only by a harder reading than the device's: ") + c.decoded + "\n"),
              std::string::npos) << result.out;
    EXPECT_EQ(readFile("back.bin"), readFile("a.bin"));
}

INSTANTIATE_TEST_SUITE_P(Verify, Rereadings, ::testing::Values(
    // noise moves a crossing of pages 2 and 6 across the decision under the load's own
    // band, and not under the next
    Rereading{"noise 12 dB, seed 8, of -k", {"-k"}, "noise 12 8",
              "m.wav: NOT verified, marginal (load 1: pages 2, 6 read only by a second reading: the device would most likely "
              "fail there, margin below the 8 % a load needs, margin 0 % at 1.697 s in load 1 page 2/16)",
              "page 2 (reading 2), page 6 (reading 2)"},
    // ... of page 4 under the load's own band and six more, and the widest reads it right
    Rereading{"noise 10 dB, seed 5, of -f4", {"-f4"}, "noise 10 5",
              "m.wav: NOT verified, marginal (load 1: page 4 read only by a second reading: the device would most likely fail here",
              "page 4 (reading 8)"},
    // the codec smears the fastest cycles right after the header record, in both opposite
    // channels alike: in page 1 a zero's half never reaches the mid level and a crossing
    // moves by two samples under every detector, and the page reads right by its cycles'
    // shapes, with no margin
    Rereading{"MP3 128 kbps of --stereo=opposite -f4", {"--stereo=opposite", "-f4"}, "mp3 128",
              "m.wav: NOT verified, marginal (load 1: page 1 read only by a second reading: the device would most likely "
              "fail here, margin below the 8 % a load needs, margin 0 % at 1.107 s in load 1 page 1/16)",
              "page 1 (reading 10, by shape)"}
));

struct Transform {
    const char* name;
    int channels;
    std::function<std::vector<float>(float)> frame;  // one frame from the original sample
    std::vector<std::string> options;
    int status;
    const char* verdict;
};

void PrintTo(const Transform& transform, std::ostream* out) { *out << transform.name; }

class Transforms : public Verify, public ::testing::WithParamInterface<Transform> {};

// The decoder goes by cycle lengths only, not by the sample values romsong writes.
TEST_P(Transforms, RecordingsOfOtherLevelsAndChannelsVerify) {
    const Transform& transform = GetParam();
    convert({});
    std::vector<float> samples;
    for (float sample : floatsOf(readFile("a.wav"))) {
        std::vector<float> frame = transform.frame(sample);
        samples.insert(samples.end(), frame.begin(), frame.end());
    }
    writeFile("b.wav", riffWave({chunk("fmt ", floatFormat(44100, transform.channels)), chunk("data", floatData(samples))}));
    std::vector<std::string> args = {"--verify", "b.wav"};
    args.insert(args.end(), transform.options.begin(), transform.options.end());
    RunResult result = run(args);
    EXPECT_EQ(result.status, transform.status);
    EXPECT_NE(result.out.find(transform.verdict), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Verify, Transforms, ::testing::Values(
    Transform{"inverted", 1, [](float s) { return std::vector<float>{-s}; }, {}, 0, "b.wav: verified"},
    Transform{"quietWithOffset", 1, [](float s) { return std::vector<float>{0.02f * s + 0.3f}; }, {}, 0, "b.wav: verified"},
    Transform{"rightChannel", 2, [](float s) { return std::vector<float>{0, s}; }, {}, 0, "2 channels, decoded from right"},
    Transform{"leftChosen", 2, [](float s) { return std::vector<float>{0, s}; }, {"--channel", "left"}, 1, "NOT verified (no load found)"},
    Transform{"mixOfOpposites", 2, [](float s) { return std::vector<float>{s, 0.5f * s}; }, {"--channel", "mix"}, 0, "decoded from mix"}
));

TEST_F(Verify, JsonDocumentHoldsEveryFileAndPage) {
    convert({"-f2"});
    writeFile("noise.raw", randomImage(5000, 3));
    RunResult result = run({"--verify", "--json", "a.wav", "noise.raw"});
    EXPECT_EQ(result.status, 1);
    writeFile("out.json", Bytes(result.out.begin(), result.out.end()));
    EXPECT_EQ(python("import json\n"
                     "d = json.load(open('out.json'))\n"
                     "a, n = d['files']\n"
                     "load = a['loads'][0]\n"
                     "assert d['verified'] is False and a['verified'] and not n['verified'], d\n"
                     "assert n['format'] == 'raw' and n['loads'] == [], n\n"
                     "assert a['sampleRate'] == 44100 and a['channel'] == 'mono'\n"
                     "assert load['startAddress'] == 0xF000 and load['control'] == 0xC8 and load['pageCount'] == 16\n"
                     "assert load['pacing'] == [0xC3, 1] and load['verified'] and load['failure'] is None\n"
                     "assert [p['pageAndBank'] for p in load['pages']] == [p % 8 * 4 + p // 8 for p in range(16)]\n"
                     "assert all(p['checksumRight'] and 90 < p['margin'] <= 100 for p in load['pages'])\n"),
              0) << result.out;
}

TEST_F(Verify, PlotMarksTheDecisionBetweenBothMeans) {
    convert({"-k"}, "a & b.wav");
    RunResult result = run({"--verify", "--plot", "a.svg", "a & b.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(python("import xml.etree.ElementTree as E\n"
                     "root = E.parse('a.svg').getroot()\n"
                     "marks = {e.get('id'): e for e in root.iter() if e.get('id')}\n"
                     "x = {k: float(marks[k].get('x1')) for k in ('zero-mean', 'decision', 'one-mean')}\n"
                     "assert x['zero-mean'] < x['decision'] < x['one-mean'], x\n"
                     "assert len(marks['margin'].get('points').split()) == 16\n"
                     "assert 'marginal' in marks\n"
                     "svg = '{http://www.w3.org/2000/svg}'\n"
                     "assert root.find(svg + 'title').text == 'a & b.wav' == marks['name'].text\n"
                     "frame = [r for r in root.iter(svg + 'rect') if r.get('class') != 'bar'][-1]\n"
                     "top, bottom = float(frame.get('y')), float(frame.get('y')) + float(frame.get('height'))\n"
                     "assert top < float(marks['full'].get('y1')) < float(marks['marginal'].get('y1')) < bottom\n"
                     "labels = [t.text for t in root.iter(svg + 'text')]\n"
                     "assert 'margin (%)' in labels and 'time in the file (seconds)' in labels\n"
                     "assert 'cycle length (microseconds)' in labels\n"
                     "assert len([e for e in root.iter() if e.get('class') == 'bar']) == 2\n"),
              0);
}

TEST_F(Verify, DecodedLoadsTakeNumberedNamesAndReplaceNothing) {
    writeFile("a.bin", startingImage(2048, 1));
    writeFile("b.bin", startingImage(4096, 2));
    ASSERT_EQ(run({"-d0", "-otape.wav", "a.bin+b.bin"}).status, 0);
    RunResult result = run({"--decode", "tape.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("load 1 -> tape-1.bin: 2048-byte cartridge image\nload 2 -> tape-2.bin: 4096-byte cartridge image\n"),
              std::string::npos) << result.out;
    writeFile("tape-2.bin", {1, 2, 3});
    std::filesystem::remove(path("tape-1.bin"));
    result = run({"--decode", "tape.wav"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "romsong: cannot write tape-2.bin: exists; not replaced (name the output with -o)\n");
    EXPECT_EQ(readFile("tape-2.bin"), Bytes({1, 2, 3}));
    EXPECT_EQ(readFile("tape-1.bin"), startingImage(2048, 1)) << "a 2K image's load comes back as that image";
    EXPECT_EQ(run({"--decode", "-otape.bin", "tape.wav"}).status, 0) << "-o names files it may replace";
    EXPECT_EQ(readFile("tape-2.bin"), startingImage(4096, 2));
}

// An image or a plot on standard output takes it whole: the letters' lines go to standard
// error with the rest of the console.
TEST_F(Verify, DataOnStandardOutputKeepsTheLettersLinesOff) {
    convert({});
    RunResult image = run({"--decode", "-cE6", "-o-", "a.wav"});
    EXPECT_EQ(image.status, 0);
    EXPECT_EQ(Bytes(image.out.begin(), image.out.end()), startingImage(4096, 21));
    EXPECT_EQ(image.err.rfind("Control byte set to e6\na.wav: ", 0), 0u) << image.err;
    RunResult plot = run({"--verify", "-m01", "--plot", "-", "a.wav"});
    EXPECT_EQ(plot.status, 0);
    EXPECT_EQ(plot.out.rfind("<?xml", 0), 0u) << plot.out.substr(0, 80);
    EXPECT_EQ(plot.err.rfind("Multi-load byte is $01\na.wav: ", 0), 0u) << plot.err;
}

TEST_F(Verify, PagesNotSentAreListedAndFilled) {
    Bytes image = startingImage(8192, 4);
    std::fill(image.begin() + 3 * 256, image.begin() + 4 * 256, 0xEA);  // blank: left out of the load
    std::fill(image.begin() + 9 * 256, image.begin() + 10 * 256, 0x00);
    writeFile("a.bin", image);
    ASSERT_EQ(run({"-d0", "-f3", "-otape.wav", "a.bin"}).status, 0);
    RunResult result = run({"--decode", "tape.wav", "-ogame.rom"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("load 1 -> game.rom: 8192-byte cartridge image\n"
                              "  pages not sent, filled with 00: 0C (bank 0 page 3), 05 (bank 1 page 1)\n"),
              std::string::npos) << result.out;
    std::fill(image.begin() + 3 * 256, image.begin() + 4 * 256, 0x00);
    EXPECT_TRUE(readFile("game.rom") == image);
}

class ToneGlitches : public Verify, public ::testing::WithParamInterface<int> {};

// A one in the header tone shortened to a zero looks like the end of a sync byte; the wrong
// header record after it is read again as tone, and the real load is found.
TEST_P(ToneGlitches, AMisreadToneBitIsNoLoad) {
    convert({});
    Bytes wav = readFile("a.wav");
    // 688 tone bytes of 64 samples; the second bit of a tone byte is a one: five low, five high
    size_t at = 44 + 4386 + static_cast<size_t>(688 - GetParam()) * 64 + 6;
    ASSERT_EQ(slice(wav, at, 10), hexBytes("06 06 06 06 06 FC FC FC FC FC"));
    wav.erase(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at + 4));
    std::fill(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at + 3), 6);
    writeFile("a.wav", wav);
    RunResult result = run({"--verify", "a.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("a.wav: verified (1 load, 16 pages"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Verify, ToneGlitches, ::testing::Values(3, 100));  // tone bytes before the sync byte

// Samples of the header tone pulled to the low level: tone bytes before the sync byte, and
// the first and last sample changed within that tone byte.
struct ToneBreak {
    int bytesBefore;
    size_t first, end;
};
void PrintTo(const ToneBreak& damage, std::ostream* out) {
    *out << damage.bytesBefore << " bytes before, samples " << damage.first << " to " << damage.end;
}

class ToneBreaks : public Verify, public ::testing::WithParamInterface<ToneBreak> {};

// Noise that loses a few crossings of the header tone shortly before its sync byte merges
// cycles into one that reads as a one after a one, or as a lost signal: the tone goes on
// through it, and the load comes back whole.
TEST_P(ToneBreaks, AToneBrokenJustBeforeItsSyncByteStillCarriesItsLoad) {
    convert({});
    Bytes wav = readFile("a.wav");
    // 688 tone bytes of 64 samples: a zero of three low and three high, a one of five and five
    size_t at = 44 + 4386 + static_cast<size_t>(688 - GetParam().bytesBefore) * 64;
    ASSERT_EQ(slice(wav, at, 16), hexBytes("06 06 06 FC FC FC 06 06 06 06 06 FC FC FC FC FC"));
    std::fill(wav.begin() + static_cast<long>(at + GetParam().first), wav.begin() + static_cast<long>(at + GetParam().end), 6);
    writeFile("a.wav", wav);
    RunResult result = run({"--decode", "-oback.bin", "a.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("a.wav: verified (1 load, 16 pages"), std::string::npos) << result.out;
    EXPECT_TRUE(readFile("back.bin") == readFile("a.bin"));
}

INSTANTIATE_TEST_SUITE_P(Verify, ToneBreaks, ::testing::Values(
    ToneBreak{1, 3, 6},    // a zero's high half: it merges with the one after it
    ToneBreak{2, 11, 16},  // a one's high half: it merges with the zero after it
    ToneBreak{3, 3, 32}    // four cycles and a half: one as long as a lost signal
));

}  // namespace
