// Recordings in the forms phones and browsers write, read through FFmpeg's libraries: each
// gives back the image its WAV was made from, at a margin near the WAV's, and the very
// report that ffmpeg's own decoding of it into a float WAV gives, so that every sample
// reaches the decoder as the file holds it, at its own rate, in its own channels. A
// lossless one gives the very report of the WAV itself.
#include <cstdlib>
#include <regex>

#include "../testSupport.h"
#include "recording/ffmpegFile.h"

namespace {

class PhoneRecordings : public ScratchTest {};

int marginOf(const std::string& verdict) {
    std::smatch found;
    return std::regex_search(verdict, found, std::regex("margin (\\d+) %")) ? std::stoi(found[1]) : -1;
}

TEST_F(PhoneRecordings, VerifyAndDecodeAsTheSamplesTheyHold) {
    if (!readsMediaFiles()) GTEST_SKIP() << "built without FFmpeg's libraries";
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    Bytes image = startingImage(4096, 33);
    writeFile("game.bin", image);
    ASSERT_EQ(runWords("-d0 -ogame.wav game.bin").status, 0);
    ASSERT_EQ(runWords("-d0 --stereo=opposite -ostereo.wav game.bin").status, 0);
    RunResult wav = run({"--verify", "-d0", "game.wav"});
    ASSERT_EQ(wav.status, 0) << wav.out;
    struct Form {
        const char* file;
        const char* made;  // ffmpeg's arguments before the file
    };
    const Form forms[] = {
        {"m4a.m4a", "-i game.wav -b:a 192k"},
        {"3gp.3gp", "-i game.wav -c:a aac -b:a 192k"},
        {"adts.aac", "-i game.wav -b:a 192k"},      // bare AAC frames, no container
        {"opus.opus", "-i stereo.wav -b:a 192k"},   // two channels at 48000 Hz
        {"webm.webm", "-i game.wav -b:a 192k"},
    };
    for (const auto& [file, made] : forms) {
        SCOPED_TRACE(file);
        std::string name = file, base = name.substr(0, name.find('.'));
        ASSERT_TRUE(shell(std::string("ffmpeg -loglevel error -y ") + made + " " + name)) << name;
        RunResult result = run({"--verify", "--decode", "-d0", name});
        EXPECT_EQ(result.status, 0) << name << "\n" << result.out << result.err;
        EXPECT_EQ(result.out.rfind(name + ": verified (1 load, 16 pages, margin ", 0), 0u) << result.out;
        EXPECT_GE(marginOf(result.out), marginOf(wav.out) - 25) << result.out;
        EXPECT_EQ(readFile(base + ".bin"), image) << name;
        ASSERT_TRUE(shell("ffmpeg -loglevel error -y -i " + name + " -c:a pcm_f32le " + base + "-decoded.wav"));
        EXPECT_EQ(reportWithoutName(run({"--verify", "--json", name}), name),
                  reportWithoutName(run({"--verify", "--json", base + "-decoded.wav"}), base + "-decoded.wav"))
            << name;
    }
    ASSERT_TRUE(shell("ffmpeg -loglevel error -y -i game.wav -c:a alac alac.m4a"));
    EXPECT_EQ(reportWithoutName(run({"--verify", "--json", "alac.m4a"}), "alac.m4a"),
              reportWithoutName(run({"--verify", "--json", "game.wav"}), "game.wav"));
}

// A file that holds no audio says so (a damaged one is among the verifier's front-door cases).
TEST_F(PhoneRecordings, WithoutAudioIsRefused) {
    if (!readsMediaFiles()) GTEST_SKIP() << "built without FFmpeg's libraries";
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_TRUE(shell("ffmpeg -loglevel error -y -f lavfi -i testsrc=d=1 -frames 5 video.webm"));
    RunResult result = run({"--verify", "video.webm"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "romsong: cannot read video.webm: not a sound file this program reads (it holds no audio)\n");
}

}  // namespace
