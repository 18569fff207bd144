// What --verify makes of a file before decoding it: a sound file, a raw stream (by its
// name or its first bytes), a pipe read once, and the files that are no recording at all.
#include <sys/wait.h>

#include <cstdlib>

#include "../testSupport.h"
#include "recording/ffmpegFile.h"

namespace {

struct Door {
    const char* name;
    const char* setUp;  // shell words run in the scratch folder first
    const char* file;
    int status;
    const char* out;  // what standard output begins with
    const char* err;  // the whole of standard error
};

void PrintTo(const Door& door, std::ostream* out) { *out << door.name; }

class FrontDoor : public ScratchTest, public ::testing::WithParamInterface<Door> {};

TEST_P(FrontDoor, ReadsARecordingOnceOrSaysWhatTheFileIs) {
    const Door& door = GetParam();
    writeFile("game.bin", startingImage(2048, 5));
    ASSERT_EQ(run({"-d0", "game.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-r", "-ogame.raw", "game.bin"}).status, 0);
    ASSERT_EQ(std::system(("cd '" + dir.string() + "' && " + door.setUp).c_str()), 0);
    RunResult result = run({"--verify", "-d0", door.file});
    EXPECT_EQ(result.status, door.status);
    EXPECT_EQ(result.out.substr(0, std::string(door.out).size()), door.out) << result.out;
    EXPECT_EQ(result.err, door.err);
}

INSTANTIATE_TEST_SUITE_P(Verify, FrontDoor, ::testing::Values(
    Door{"wav", "true", "game.wav", 0, "game.wav: verified (1 load, 8 pages, margin ", ""},
    Door{"rawByItsBytes", "mv game.raw tape.dat", "tape.dat", 0, "tape.dat: verified (1 load, 8 pages)\n", ""},
    Door{"rawByItsName", "head -c 3000 /dev/urandom > noise.raw", "noise.raw", 1,
         "noise.raw: NOT verified (no load found)\n", ""},
    // the name in capitals too, for a stream whose first byte is lost, so its bytes do not show it
    Door{"rawByItsNameInCapitals", "tail -c +2 game.raw > TAPE.RAW", "TAPE.RAW", 0, "TAPE.RAW: verified (1 load, 8 pages)\n", ""},
    Door{"rawThroughAPipe", "mkfifo p && (cat game.raw > p &)", "p", 0, "p: verified (1 load, 8 pages)\n", ""},
    Door{"soundFileThroughAPipe", "mkfifo p && (cat game.wav > p 2>/dev/null &)", "p", 2, "",
         "romsong: cannot read p: a pipe or device is read only once, and this one does not begin as a raw stream; "
         "save the recording to a file and verify that\n"},
    Door{"zeroDevice", "true", "/dev/zero", 2, "",
         "romsong: cannot read /dev/zero: a pipe or device is read only once, and this one does not begin as a raw "
         "stream; save the recording to a file and verify that\n"},
    // read through FFmpeg's libraries where the program is built with them (tests/recording/ffmpegFileTest.cpp)
    Door{"phoneRecording", "printf '\\0\\0\\0\\040ftypM4A isom' > rec.m4a", "rec.m4a", 2, "",
         readsMediaFiles() ? "romsong: cannot read rec.m4a: not a sound file this program reads (Invalid data found "
                             "when processing input)\n"
                           : "romsong: rec.m4a: this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw streams (built "
                             "without FFmpeg's libraries, it reads no M4A, 3GP, Opus or WebM); convert it first, e.g. "
                             "ffmpeg -i rec.m4a rec.wav\n"},
    // the commands suggested are quoted for the shell
    Door{"unknownAudioWithBlanks", "printf '\\060\\046\\262\\165\\216\\146\\317\\021\\0\\0' > 'My Rec (1).wma'", "My Rec (1).wma", 2, "",
         "romsong: My Rec (1).wma: this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw streams; convert it first, "
         "e.g. ffmpeg -i 'My Rec (1).wma' 'My Rec (1).wav'\n"},
    Door{"cartridgeImage", "true", "game.bin", 2, "",
         "romsong: game.bin is a cartridge image, not a recording: romsong game.bin makes its audio\n"},
    Door{"cartridgeImageWithBlanks", "mkdir roms && cp game.bin 'roms/Ms. Pac-Man (USA).bin'", "roms/Ms. Pac-Man (USA).bin", 2, "",
         "romsong: roms/Ms. Pac-Man (USA).bin is a cartridge image, not a recording: romsong 'roms/Ms. Pac-Man (USA).bin' "
         "makes its audio\n"},
    // what is no audio at all is named for what it is, with no advice to convert it
    Door{"text", "echo 'some notes' > notes.txt", "notes.txt", 2, "",
         "romsong: notes.txt is a text file, not a recording: this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw "
         "streams\n"},
    Door{"jpeg", "printf '\\377\\330\\377\\340\\0\\020JFIF\\0' > photo.jpg", "photo.jpg", 2, "",
         "romsong: photo.jpg is a JPEG picture, not a recording: this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw "
         "streams\n"},
    Door{"png", "printf '\\211PNG\\r\\n\\032\\n\\0\\0\\0\\rIHDR' > shot.png", "shot.png", 2, "",
         "romsong: shot.png is a PNG picture, not a recording: this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw "
         "streams\n"},
    Door{"zip", "cp game.bin g.bin && python3 -m zipfile -c roms.zip g.bin", "roms.zip", 2, "",
         "romsong: roms.zip is a ZIP archive, not a recording: this program reads WAV, FLAC, Ogg, MP3, AIFF and its raw "
         "streams\n"}
));

TEST_F(FrontDoor, WithNoFileSaysWhatToGiveIt) {
    RunResult result = run({"--verify"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind("romsong: no file named: give it the file you play or a recording of it, as in romsong "
                               "--verify game.wav\nusage: romsong --verify ", 0), 0u) << result.err;
}

// "-" is standard input: redirected from a file it is read as that file is, raw streams
// and FLAC included; from a pipe the sound files that can be read from one are, and for the
// rest the refusal says what to do.
TEST_F(FrontDoor, StandardInputRedirectedOrPiped) {
    writeFile("game.bin", startingImage(2048, 5));
    ASSERT_EQ(run({"-d0", "-r", "-ogame.raw", "game.bin"}).status, 0);
    ASSERT_EQ(run({"-d0", "-ogame.flac", "game.bin"}).status, 0);
    auto text = [this](const char* name) {
        Bytes bytes = readFile(name);
        return std::string(bytes.begin(), bytes.end());
    };
    RunResult raw = run({"--verify", "-d0", "-"}, text("game.raw"));
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.out, "-: verified (1 load, 8 pages)\n");
    RunResult flac = run({"--verify", "-d0", "-"}, text("game.flac"));
    EXPECT_EQ(flac.status, 0);
    EXPECT_EQ(flac.out.rfind("-: verified (1 load, 8 pages, margin ", 0), 0u) << flac.out;
    ASSERT_EQ(run({"-d0", "game.bin"}).status, 0);
    auto piped = [this](const char* file) {
        std::string command = "cd '" + dir.string() + "' && cat " + file + " | '" + ROMSONG_BINARY + "' --verify -d0 - >.out 2>.err";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(piped("game.wav"), 0);
    EXPECT_EQ(piped("game.raw"), 2);
    EXPECT_EQ(text(".err"), "romsong: cannot read -: no sound file that can be read from a pipe (Format not recognised.); "
                            "pipe a raw stream to /dev/stdin, or save the recording to a file and verify that\n");
}

}  // namespace
