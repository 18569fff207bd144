// What the standard library has no way to do, done the POSIX way: descriptors, file
// identity, unnamed temporary files and the signals that end a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is closed, so that
// no file the run opens later takes one of their numbers.
void openClosedStandardDescriptors();
// Descriptor 1, or -1 with errno EBADF when standard output was closed as the program
// started: data sent there would go nowhere.
int standardOutputDescriptor();
// Whether the descriptor is a terminal, where someone can see a question and answer it.
bool isTerminal(int descriptor);

// A file as the system knows it, whatever path leads to it.
struct FileId {
    uint64_t device;
    uint64_t inode;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
    bool operator<(const FileId& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// The folders a run's names lead through, each followed to its real path once: the
// thousand outputs of a collection in one folder cost one walk along it, not a thousand.
// A run keeps one while it places its files; the folders are taken as they stood then.
struct FolderPaths {
    std::map<std::string, std::string> real;  // a folder as written, up to its last '/' -> its real path ("" none)
};

// A file's identity for the same-file checks: the file itself when it exists, whatever
// path leads to it (a hard link, a bind mount, a symbolic link), else its path made
// absolute with the links of its folders followed.
std::string fileKey(const std::string& path);
std::string fileKey(const std::string& path, FolderPaths& folders);

// Where a file the program writes goes; every file (the audio, a decoded image, a plot,
// a report, a playlist) is placed by this one rule.
enum class Placement {
    standardOutput,    // "-", or a name for the file standard output is: written to descriptor 1
    inPlace,           // a device, a FIFO, a socket: opened and written where it is
    throughTemporary,  // a regular file or none yet: written beside it, then renamed over it
    folder,            // a folder: no file can be written there
};

struct OutputPlace {
    Placement placement = Placement::throughTemporary;
    std::string path;     // what is opened or replaced: links followed to the file they name
    std::string key;      // its identity, as fileKey gives it; standard output's own for it
    bool shared = false;  // a device that takes any number of writers (/dev/null, a terminal)
};

OutputPlace placeOutput(const std::string& name);
OutputPlace placeOutput(const std::string& name, FolderPaths& folders);
// Written where it is, with no file to rename into place: its length fields are measured first.
inline bool writesInPlace(const OutputPlace& place) {
    return place.placement == Placement::standardOutput || place.placement == Placement::inPlace;
}
// Whether two files of a run, written or read, would be one: a shared device never is.
bool sameFile(const OutputPlace& a, const OutputPlace& b);
// Whether the folder a new file at `path` goes in exists.
bool folderExistsFor(const std::string& path);
// Why no file can be written at the place, as an errno value: it is a folder (EISDIR) or
// its folder is missing (ENOENT); 0 when one can.
int unreachableError(const OutputPlace& place);
// Makes every missing folder on the way to `path`, as mkdir -p does, and returns those it
// made, outermost first, each ending in '/'. It stops at the first it cannot make, and
// leaves the create of the file to say why.
std::vector<std::string> makeFoldersFor(const std::string& path);

// The file a path leads to (links followed), if it exists.
std::optional<FileId> fileIdOf(const std::string& path);
// The size of the regular file a path leads to (links followed); nothing for anything else.
std::optional<uintmax_t> regularFileSize(const std::string& path);
// The file behind an open descriptor.
std::optional<FileId> fileIdOfDescriptor(int descriptor);
// Whether the path leads to something that exists and is neither a regular file nor a
// folder: a device, a FIFO, a socket, whose bytes may be read only once.
bool isSpecialFile(const std::string& path);
// Whether the path names a stream rather than a file in a folder of files: a name in the
// folder of devices or below that of processes (/dev/stdin, /dev/fd/3, /proc/self/fd/0),
// whatever it leads to.
bool isStreamName(const std::string& path);
bool isStreamName(const std::string& path, FolderPaths& folders);

// An output descriptor, or -1 with errno set.
int openUnnamedFile(const std::string& folder);      // in the folder, with no name yet
int createNewFile(const std::string& path);          // fails when the name exists
int openInPlace(const std::string& path);            // a device or FIFO, written where it is
// Gives an open unnamed file the name `path`, which must not exist yet.
bool nameUnnamedFile(int descriptor, const std::string& path);
// The whole block, retried after a partial write; at an offset, or where the file stands.
bool writeAll(int descriptor, const uint8_t* data, size_t count);
bool writeAt(int descriptor, uint64_t offset, const uint8_t* data, size_t count);
bool closeDescriptor(int descriptor);
// Gives the file behind `descriptor` the mode, and where allowed the owner and group, of
// the existing file `path`, as a file replaced through a temporary keeps them.
void takeModeAndOwner(int descriptor, const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
void removeFile(const std::string& path);

// A file to write `path` through: unnamed in its folder where the system allows (nothing
// is left of it even after a power cut), else under a short hidden temporary name, kept in
// `temporary`, that a signal ending the run removes. -1 with errno set when neither works.
int openTemporaryFile(const std::string& path, std::string& temporary);
// Closes a written temporary file and moves it over `path` in one step (an unnamed one is
// given a temporary name first). On failure it is removed, and errno says why.
bool replaceWithTemporary(int descriptor, std::string& temporary, const std::string& path);

// Writes a small file whole, so that it appears complete or not at all: an unnamed file
// given its name when written (or a hidden temporary renamed into place). An existing
// file is replaced only when `replace` is set; otherwise that is an error (EEXIST).
// Anything but `written` comes with errno set.
enum class WholeFile { written, notCreated, notWritten };
WholeFile writeWholeFile(const std::string& path, const uint8_t* data, size_t count, bool replace);

// Writes a whole file where placeOutput put it: to standard output, in place, or through
// writeWholeFile (which replaces an existing file only when `replace` is set). A folder
// fails with EISDIR.
WholeFile writePlacedFile(const OutputPlace& place, const uint8_t* data, size_t count, bool replace);

// The temporary file that a signal ending the run removes first (empty: none).
void removeOnSignal(const std::string& path);
// Installs, once, the handlers of the signals that end a run (interrupt, hangup, quit,
// termination, timers, CPU limit, user signals): each removes the temporary file named
// with removeOnSignal and then ends the process as the signal would have. A closed pipe
// and the file size limit are no signals at all: writes past them fail as write errors.
void guardAgainstEndingSignals();

// From now on an interrupt (Ctrl-C) ends nothing by itself: it is noted for interruptAsked,
// so that playing or listening stops where it stands and finishes cleanly. Installed before
// guardAgainstEndingSignals, which then leaves the interrupt alone.
void catchInterrupt();
bool interruptAsked();
// Waits for a line on standard input (Enter, on a terminal): true once it came, false at
// the input's end or on an interrupt noted for interruptAsked.
bool awaitLine();

// Sends what a library prints on standard error to /dev/null, until restoreErrorStream is
// given the descriptor this returns: the sound system tells of every device it looked for.
int muteErrorStream();
void restoreErrorStream(int saved);

// A shared library loaded when first needed, so that a run that needs none of it does not
// pay the loader for it at start-up; null, with the loader's reason in `why`, when it
// cannot be loaded.
void* openLibrary(const char* name, std::string& why);
// The address of one of its functions, or null with the reason in `why`.
void* librarySymbol(void* library, const char* name, std::string& why);
// Sets `call` to the library's function of that name; false, with the reason, when it has none.
template <typename Function>
bool loadCall(void* library, const char* name, Function& call, std::string& why) {
    call = reinterpret_cast<Function>(librarySymbol(library, name, why));
    return call != nullptr;
}
// A table of a library's calls, filled the first time it is asked for by `fill`, which
// opens the library and takes each call into `table`; a table it cannot fill whole is left
// empty. False, with `what` and the loader's reason in `why`, when the library cannot be used.
template <typename Table, typename Fill>
bool loadCallsOnce(Table& table, const char* what, Fill fill, std::string& why) {
    static std::string failure;
    static const bool loaded = [&] {
        if (fill(failure)) return true;
        table = Table{};
        return false;
    }();
    if (!loaded) why = std::string(what) + " cannot be loaded: " + failure;
    return loaded;
}
