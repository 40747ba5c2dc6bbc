#include "sim/SimStateFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/Files.h"
#include "platform/Printable.h"

namespace morvale {

namespace {

// A replacement of the state file that leaves its new version locked, the
// lock then held through `kept`.
int replaceLocked(const std::string& path, const SimState& state, ReplaceMode mode, int& kept, std::string& error) {
    kept = -1;
    // The duplicate shares its open file description with `fd`, so the lock taken through it lasts
    // until both are closed.
    const int failure = replaceFile(path, formatStateFile(state), error, mode, [&kept](int fd) {
        kept = ::dup(fd);
        return kept >= 0 && ::flock(kept, LOCK_EX | LOCK_NB) == 0;
    });
    // The replacement can still fail after the callback has run; the duplicate must not outlive
    // that.
    if (failure != 0 && kept >= 0) {
        ::close(kept);
        kept = -1;
    }
    return failure;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

SimStateFile::~SimStateFile() { release(); }

void SimStateFile::release() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

bool SimStateFile::create(std::string& error, bool& raced) {
    const SimState fresh = factoryFreshSwitch();
    int kept = -1;
    const int failure = replaceLocked(path_, fresh, ReplaceMode::CreateOnly, kept, error);
    raced = failure == EEXIST;
    if (failure != 0) return false;
    lockFd_ = kept;
    written_ = fresh;
    return true;
}

bool SimStateFile::open(const std::string& path, std::string& error) {
    release();
    path_ = path;
    const std::optional<std::string> target = replacementTarget(path, error);
    if (!target) return false;
    // The file is replaced at every save, so the lock is on the file the name
    // stands for: a lock taken on a file that has just been replaced is given
    // up and taken again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) {
                error = printable(path) + ": cannot open: " + std::strerror(errno);
                return false;
            }
            bool raced = false;
            if (create(error, raced)) {
                removeStaleTemporaries(*target);
                return true;
            }
            if (raced) continue;  // another program created it meanwhile
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int failure = errno;
            ::close(fd);
            error = failure == EWOULDBLOCK ? printable(path) + ": in use by another program, left untouched"
                                           : printable(path) + ": cannot lock: " + std::strerror(failure);
            return false;
        }
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || !sameFile(held, named)) {
            ::close(fd);
            continue;
        }
        lockFd_ = fd;
        const FileRead file = readOpenFile(fd, path);
        std::optional<SimState> state;
        if (file.status != FileRead::Read) {
            error = file.problem;
        } else if ((state = parseStateFileOf(path, file.text, error)) && checkReplaceable(path, error)) {
            written_ = *state;
            // The lock is ours: a temporary file of a save beside it was
            // left by a program killed in the middle of that save.
            removeStaleTemporaries(*target);
            return true;
        }
        release();
        return false;
    }
    error = printable(path) + ": replaced too often by another program to be locked";
    return false;
}

bool SimStateFile::keep(const SimState& state, std::string& error, bool countersToo) {
    SimState now = state, then = written_;
    if (!countersToo) {
        now.portReads = then.portReads = 0;
        now.portWrites = then.portWrites = 0;
        now.byteWrites = then.byteWrites = {};
    }
    if (now == then) return true;
    return save(state, error);
}

bool SimStateFile::save(const SimState& state, std::string& error) {
    int kept = -1;
    if (replaceLocked(path_, state, ReplaceMode::Replace, kept, error) != 0) return false;
    // The old lock goes only once the new file is in place, so a failed save keeps both it and
    // `written_`. release() resets lockFd_, so it must precede the assignment.
    release();
    lockFd_ = kept;
    written_ = state;
    return true;
}

}  // namespace morvale
