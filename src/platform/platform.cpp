#include "platform/platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace {

bool standardOutputWasClosed = false;

}  // namespace

void openClosedStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        if (descriptor == 1) standardOutputWasClosed = true;
        // open gives the lowest free number, which is this one.
        int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened != descriptor && opened >= 0) close(opened);
    }
}

int standardOutputDescriptor() {
    if (!standardOutputWasClosed) return 1;
    errno = EBADF;
    return -1;
}

bool isTerminal(int descriptor) { return isatty(descriptor) == 1; }

namespace {

namespace fs = std::filesystem;

FileId idOf(const struct stat& status) {
    return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

std::string keyOf(FileId id) { return "file " + std::to_string(id.device) + ":" + std::to_string(id.inode); }

// Through a symbolic link the file it names is written, not the link, even when that
// file does not exist yet.
std::string followLinks(const std::string& name) {
    std::error_code error;
    fs::path path(name);
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++depth) {
        fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

OutputPlace standardOutputPlace() {
    struct stat status;
    bool known = fstat(1, &status) == 0;
    return {Placement::standardOutput, "", known ? keyOf(idOf(status)) : "standard output",
            known && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))};
}

// The key of a path that leads to no file: made absolute, its folders' links followed.
std::string missingFileKey(const std::string& path) {
    std::error_code error;
    fs::path key = fs::weakly_canonical(fs::absolute(path, error), error);
    return "path " + (error ? path : key.string());
}

// A path's folder, followed to its real path once for every name in it, and the name.
struct FolderAndName {
    std::string folder;  // "" when the path ends in no plain name ("d/", "d/..") or its folder cannot be followed
    std::string name;
};

FolderAndName folderAndName(const std::string& path, FolderPaths& folders) {
    size_t slash = path.rfind('/');
    size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameAt);
    if (name.empty() || name == "." || name == "..") return {};
    auto [folder, added] = folders.real.try_emplace(path.substr(0, nameAt));
    if (added) {
        std::error_code error;
        fs::path real = fs::weakly_canonical(fs::absolute(nameAt ? folder->first : ".", error), error);
        if (!error) folder->second = real.string();
    }
    return {folder->second, name};
}

// The same key: the real path of the folder with the name behind it is what following the
// whole path gives.
std::string missingFileKey(const std::string& path, FolderPaths& folders) {
    FolderAndName found = folderAndName(path, folders);
    if (found.folder.empty()) return missingFileKey(path);
    return "path " + (fs::path(found.folder) / found.name).string();
}

bool isStreamFolder(std::string real) {
    if (real.empty() || real.back() != '/') real += "/";
    return real == "/dev/" || real.rfind("/proc/", 0) == 0;
}

}  // namespace

std::string fileKey(const std::string& path) {
    FolderPaths folders;
    return fileKey(path, folders);
}

std::string fileKey(const std::string& path, FolderPaths& folders) {
    if (std::optional<FileId> id = fileIdOf(path)) return keyOf(*id);
    return missingFileKey(path, folders);
}

OutputPlace placeOutput(const std::string& name) {
    FolderPaths folders;
    return placeOutput(name, folders);
}

OutputPlace placeOutput(const std::string& name, FolderPaths& folders) {
    if (name == "-") return standardOutputPlace();
    struct stat status;
    bool exists = stat(name.c_str(), &status) == 0;
    if (exists) {
        std::optional<FileId> out = fileIdOfDescriptor(1);
        if (out && *out == idOf(status)) return standardOutputPlace();
        if (S_ISDIR(status.st_mode)) return {Placement::folder, name, keyOf(idOf(status)), false};
        if (!S_ISREG(status.st_mode)) {
            return {Placement::inPlace, name, keyOf(idOf(status)), S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)};
        }
    }
    std::string path = followLinks(name);
    // A name that leads nowhere and is no link was just looked for: it needs no second look.
    std::string key = !exists && path == name ? missingFileKey(path, folders) : fileKey(path, folders);
    return {Placement::throughTemporary, path, key, false};
}

bool sameFile(const OutputPlace& a, const OutputPlace& b) { return !a.shared && !b.shared && a.key == b.key; }

bool folderExistsFor(const std::string& path) {
    std::error_code error;
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() || fs::is_directory(folder, error);
}

int unreachableError(const OutputPlace& place) {
    if (place.placement == Placement::folder) return EISDIR;
    return folderExistsFor(place.path) ? 0 : ENOENT;
}

std::vector<std::string> makeFoldersFor(const std::string& path) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path folder = fs::path(path).parent_path(); !folder.empty() && !fs::exists(folder, error);
         folder = folder.parent_path()) {
        missing.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    std::vector<std::string> made;
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (mkdir(folder->c_str(), 0777) == 0) {
            made.push_back(folder->string() + "/");
        } else if (errno != EEXIST) {
            break;
        }
    }
    return made;
}

std::optional<FileId> fileIdOf(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return idOf(status);
}

std::optional<uintmax_t> regularFileSize(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<uintmax_t>(status.st_size);
}

std::optional<FileId> fileIdOfDescriptor(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) != 0) return std::nullopt;
    return idOf(status);
}

bool isSpecialFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool isStreamName(const std::string& path) {
    std::error_code error;
    fs::path folder = fs::absolute(fs::path(path), error).parent_path();
    return isStreamFolder(fs::weakly_canonical(folder, error).string());
}

bool isStreamName(const std::string& path, FolderPaths& folders) {
    FolderAndName found = folderAndName(path, folders);
    return found.folder.empty() ? isStreamName(path) : isStreamFolder(found.folder);
}

int openUnnamedFile(const std::string& folder) {
#ifdef O_TMPFILE
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int createNewFile(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int openInPlace(const std::string& path) { return open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC); }

bool nameUnnamedFile(int descriptor, const std::string& path) {
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", descriptor);
    return linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool writeAll(int descriptor, const uint8_t* data, size_t count) {
    while (count > 0) {
        ssize_t written = write(descriptor, data, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// A write cut short (a full disk, the file size limit) is tried again for the rest, which
// then fails with the reason.
bool writeAt(int descriptor, uint64_t offset, const uint8_t* data, size_t count) {
    while (count > 0) {
        ssize_t written = pwrite(descriptor, data, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        offset += static_cast<uint64_t>(written);
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool closeDescriptor(int descriptor) { return close(descriptor) == 0; }

void takeModeAndOwner(int descriptor, const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    // Only a privileged run may give the file another owner; the group may also fail.
    if (fchown(descriptor, status.st_uid, status.st_gid) != 0 && fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) != 0) {
        errno = 0;
    }
    fchmod(descriptor, status.st_mode & 07777);
}

bool renameFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

void removeFile(const std::string& path) { unlink(path.c_str()); }

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A short hidden name in the folder of `path` that no file has yet, made by `make`. Its
// length does not depend on the final name's, so a name the folder allows always works.
// The names follow one another from a start drawn once a run: another run's names are not
// known in advance, and a collection does not pay for a fresh random draw every file.
template <typename Make>
bool makeUnderTemporaryName(const std::string& path, Make make, std::string& temporary) {
    static uint32_t next = std::random_device{}();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "/.romsong-%08x.part", static_cast<unsigned>(next++));
        temporary = folderOf(path) + name;
        removeOnSignal(temporary);
        if (make(temporary)) return true;
        if (errno != EEXIST) break;  // the folder is missing or not writable: no name will do
    }
    int error = errno;
    removeOnSignal("");
    temporary.clear();
    errno = error;
    return false;
}

// Drops a temporary file that will not be moved into place.
void dropTemporary(std::string& temporary) {
    int error = errno;
    if (!temporary.empty()) removeFile(temporary);
    removeOnSignal("");
    temporary.clear();
    errno = error;
}

}  // namespace

int openTemporaryFile(const std::string& path, std::string& temporary) {
    temporary.clear();
    int descriptor = openUnnamedFile(folderOf(path));
    if (descriptor < 0) {
        makeUnderTemporaryName(path, [&](const std::string& name) { return (descriptor = createNewFile(name)) >= 0; },
                               temporary);
    }
    return descriptor;
}

bool replaceWithTemporary(int descriptor, std::string& temporary, const std::string& path) {
    bool named = !temporary.empty() ||
                 makeUnderTemporaryName(path, [&](const std::string& name) { return nameUnnamedFile(descriptor, name); },
                                        temporary);
    bool closed = closeDescriptor(descriptor);
    if (!named || !closed || !renameFile(temporary, path)) {
        dropTemporary(temporary);
        return false;
    }
    removeOnSignal("");
    temporary.clear();
    return true;
}

WholeFile writeWholeFile(const std::string& path, const uint8_t* data, size_t count, bool replace) {
    if (!replace && access(path.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return WholeFile::notCreated;
    }
    std::string temporary;
    int descriptor = openTemporaryFile(path, temporary);
    if (descriptor < 0) return WholeFile::notCreated;
    if (replace) takeModeAndOwner(descriptor, path);
    if (!writeAll(descriptor, data, count)) {
        closeDescriptor(descriptor);
        dropTemporary(temporary);
        return WholeFile::notWritten;
    }
    if (replace) return replaceWithTemporary(descriptor, temporary, path) ? WholeFile::written : WholeFile::notWritten;
    // Not replacing: an unnamed file takes the name only if nobody has it.
    bool placed = temporary.empty() ? nameUnnamedFile(descriptor, path) : renameFile(temporary, path);
    closeDescriptor(descriptor);
    if (!placed) dropTemporary(temporary);
    removeOnSignal("");
    return placed ? WholeFile::written : WholeFile::notWritten;
}

WholeFile writePlacedFile(const OutputPlace& place, const uint8_t* data, size_t count, bool replace) {
    if (place.placement == Placement::throughTemporary) return writeWholeFile(place.path, data, count, replace);
    if (place.placement == Placement::folder) {
        errno = EISDIR;
        return WholeFile::notCreated;
    }
    // What the console has sent to standard output so far stands before these bytes.
    if (place.placement == Placement::standardOutput) std::fflush(stdout);
    int descriptor = place.placement == Placement::standardOutput ? standardOutputDescriptor() : openInPlace(place.path);
    if (descriptor < 0) return WholeFile::notCreated;
    bool written = writeAll(descriptor, data, count);
    int error = errno;
    bool closed = descriptor == 1 || closeDescriptor(descriptor);
    if (!written) errno = error;
    return written && closed ? WholeFile::written : WholeFile::notWritten;
}

namespace {

// The temporary file's name where a signal handler can read it.
char temporaryPath[4096];

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM};

extern "C" void removeTemporaryAndEnd(int signal) {
    if (temporaryPath[0]) unlink(temporaryPath);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void removeOnSignal(const std::string& path) {
    // A name too long to keep is left out rather than cut: cut, it could name another file.
    temporaryPath[0] = '\0';
    if (path.size() < sizeof temporaryPath) std::memcpy(temporaryPath, path.c_str(), path.size() + 1);
}

namespace {

// Only a signal left at its default action is taken over: one that the caller ignores
// (nohup, a shell's background job) or that a host process handles stays as it was.
void takeOver(int signal, void (*handler)(int), int flags = 0) {
    struct sigaction now;
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
    struct sigaction wanted {};
    wanted.sa_handler = handler;
    wanted.sa_flags = flags;
    sigemptyset(&wanted.sa_mask);
    sigaction(signal, &wanted, nullptr);
}

}  // namespace

void guardAgainstEndingSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : endingSignals) takeOver(signal, removeTemporaryAndEnd);
    takeOver(SIGPIPE, SIG_IGN);
    takeOver(SIGXFSZ, SIG_IGN);
}

namespace {

volatile std::sig_atomic_t interruptSeen = 0;

extern "C" void noteInterrupt(int) { interruptSeen = 1; }

}  // namespace

// The run goes on after the interrupt, so the calls it cut into go on too: a write to the
// console that failed for it would end the run with an error.
void catchInterrupt() { takeOver(SIGINT, noteInterrupt, SA_RESTART); }

bool interruptAsked() { return interruptSeen != 0; }

bool awaitLine() {
    // Reads are restarted after a signal, so the wait looks for the interrupt between polls.
    constexpr int pollMilliseconds = 100;
    while (!interruptAsked()) {
        pollfd input{0, POLLIN, 0};
        if (poll(&input, 1, pollMilliseconds) <= 0) continue;
        char c = 0;
        if (read(0, &c, 1) != 1) return false;
        if (c == '\n') return true;
    }
    return false;
}

int muteErrorStream() {
    std::fflush(stderr);
    int saved = dup(2);
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && quiet >= 0) dup2(quiet, 2);
    if (quiet >= 0) close(quiet);
    return saved;
}

void restoreErrorStream(int saved) {
    if (saved < 0) return;
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
}

void* openLibrary(const char* name, std::string& why) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) why = dlerror();
    return library;
}

void* librarySymbol(void* library, const char* name, std::string& why) {
    void* symbol = dlsym(library, name);
    if (!symbol) why = std::string("no ") + name + " in the library";
    return symbol;
}
