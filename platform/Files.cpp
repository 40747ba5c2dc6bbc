/*
 * Reads whole regular files under a size limit and replaces files so that a reader finds either
 * the old contents or the new ones under the name. A read by path checks the path, opens it and
 * hands the descriptor to the shared reader, which checks again. A replacement resolves links to a
 * target, fills and syncs a temporary file beside it, publishes that by rename or hard link, then
 * syncs the folder. The mark and digit count of temporary names are shared with the clean-up,
 * which recognises leftovers by them.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/Printable.h"
#include "platform/Termination.h"

namespace morvale {

namespace {

// Closes a descriptor on every way out, a signal's ProgramExit included.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

std::string reason(int error) { return std::strerror(error); }

// What a file that is not a regular one is, for messages.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string notRegular(const std::string& path, mode_t mode) {
    return printable(path) + ": is " + kindOf(mode) + ", not a regular file";
}

// Whole multiples of a mebibyte are shown as such: 4194304 gives "4 MiB", while 1000000 gives
// "1000000 bytes".
std::string tooLarge(const std::string& path, size_t limit) {
    const bool mebibytes = limit % (size_t{1} << 20) == 0;
    return printable(path) + ": larger than " +
           (mebibytes ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes") + ", not read";
}

FileRead refused(std::string problem) { return {FileRead::Refused, {}, std::move(problem)}; }

// A bare name such as "state" has an empty parent path, which could not be opened as a folder, so
// it becomes ".".
std::string folderOf(const std::string& file) {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return folder.empty() ? "." : folder;
}

constexpr std::string_view TemporaryMark = ".tmp-";
constexpr size_t TemporaryDigits = 8;

// A new file beside `target`, created exclusively (never an existing file or
// a link planted under the chosen name). -1 with errno on failure.
int createTemporary(const std::string& target, std::string& temporary) {
    std::random_device random;
    static constexpr char Hex[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t bits = random();
        std::string suffix;
        // Eight digits of four bits use up the 32 random bits, lowest first: 0x1234abcd becomes
        // "dcba4321".
        for (size_t i = 0; i < TemporaryDigits; ++i, bits >>= 4) suffix += Hex[bits & 15];
        temporary = target + std::string(TemporaryMark) + suffix;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error goes back at once with
        // errno untouched for the caller.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes a rename in `folder` itself survive a crash.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the new file is already published by now, so a failure here is not reported.
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

int writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Going on after a write of nothing could loop forever, so it counts as an error.
        if (n == 0) return EIO;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

FileRead readRegularFile(const std::string& path, size_t limit) {
    // Looked at before opening: opening a device or a FIFO can already have effects.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {FileRead::CannotOpen, {}, printable(path) + ": cannot open: " + reason(errno)};
    if (!S_ISREG(info.st_mode)) return refused(notRegular(path, info.st_mode));
    if (static_cast<uint64_t>(info.st_size) > limit) return refused(tooLarge(path, limit));
    // Should the path have become a FIFO or a terminal since the check, O_NONBLOCK keeps the open
    // from waiting for a writer and O_NOCTTY keeps the terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {FileRead::CannotOpen, {}, printable(path) + ": cannot open: " + reason(errno)};
    FdCloser closer{fd};
    return readOpenFile(fd, path, limit);
}

FileRead readOpenFile(int fd, const std::string& path, size_t limit) {
    // Asks about the descriptor, not the path, so the answer holds for the very file that is read
    // below. Reading starts at the descriptor's current offset; nothing here rewinds it.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return refused(printable(path) + ": cannot read: " + reason(errno));
    if (!S_ISREG(info.st_mode)) return refused(notRegular(path, info.st_mode));
    if (static_cast<uint64_t>(info.st_size) > limit) return refused(tooLarge(path, limit));

    FileRead result;
    result.text.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        TerminationSignals::checkpoint();
        // One byte past the limit tells a file that grew while it was read.
        const size_t room = limit + 1 - result.text.size();
        // With a limit of 10 and 8 bytes held, room is 3, so an eleventh byte can arrive and be
        // refused below. Room never falls to 0, so a read of 0 bytes means the end of the file.
        const ssize_t n = ::read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (n < 0) {
            // Both cases pass the checkpoint again before the next read, so a signal that
            // interrupted this one is noticed there.
            if (errno == EINTR || errno == EAGAIN) continue;
            return refused(printable(path) + ": cannot read: " + reason(errno));
        }
        if (n == 0) break;
        result.text.append(chunk, static_cast<size_t>(n));
        if (result.text.size() > limit) return refused(tooLarge(path, limit));
    }
    result.status = FileRead::Read;
    return result;
}

std::optional<std::string> replacementTarget(const std::string& path, std::string& problem) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT) return path;  // a new file; its folder is checked when it is written
        problem = printable(path) + ": cannot use: " + reason(errno);
        return std::nullopt;
    }
    if (S_ISREG(link.st_mode)) return path;
    if (!S_ISLNK(link.st_mode)) {
        problem = notRegular(path, link.st_mode);
        return std::nullopt;
    }
    struct stat target {};
    // Unlike lstat above, stat follows the links. The link itself was just found, so ENOENT here
    // is taken to mean that its end is missing.
    if (::stat(path.c_str(), &target) != 0) {
        problem = errno == ENOENT ? printable(path) + ": is a dangling symbolic link"
                                  : printable(path) + ": cannot use: " + reason(errno);
        return std::nullopt;
    }
    if (!S_ISREG(target.st_mode)) {
        problem = printable(path) + ": links to " + kindOf(target.st_mode) + ", not to a regular file";
        return std::nullopt;
    }
    std::error_code error;
    // The rename must land on the file at the end of the links; renaming over `path` would replace
    // the link itself.
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) {
        problem = printable(path) + ": cannot use: " + error.message();
        return std::nullopt;
    }
    return resolved.string();
}

bool checkReplaceable(const std::string& path, std::string& problem) {
    const std::optional<std::string> target = replacementTarget(path, problem);
    if (!target) return false;
    std::string temporary;
    // Tried in the target's folder, which a link may place far from the folder of `path`, because
    // that is where replaceFile creates its temporary file.
    const int fd = createTemporary(*target, temporary);
    if (fd < 0) {
        problem = printable(path) + ": cannot create a file in " + printable(folderOf(*target)) + ": " + reason(errno);
        return false;
    }
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

int replaceFile(const std::string& path, std::string_view text, std::string& problem, ReplaceMode mode,
                const std::function<bool(int fd)>& beforePublish) {
    struct stat existing {};
    // lstat makes a dangling link count as existing too. A name that appears after this check is
    // still caught by link() below.
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (mode == ReplaceMode::CreateOnly && exists) {
        problem = printable(path) + ": already exists";
        return EEXIST;
    }
    const std::optional<std::string> target = replacementTarget(path, problem);
    if (!target) return EINVAL;

    std::string temporary;
    const int fd = createTemporary(*target, temporary);
    if (fd < 0) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        problem = printable(path) + ": cannot write: " + reason(error);
        return error;
    }
    // The descriptor is closed on return, so a callback that wants to keep the file open must
    // duplicate it.
    FdCloser closer{fd};
    struct stat old {};
    if (::stat(target->c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);

    int error = writeAll(fd, text);
    // Must come before publishing: otherwise a crash could leave the target's name on contents
    // that never reached the disk.
    if (!error && ::fsync(fd) != 0) error = errno;
    if (!error && beforePublish && !beforePublish(fd)) error = ECANCELED;
    if (!error) {
        // link() fails with EEXIST when the name is taken, where rename() would silently overwrite
        // it.
        const int published = mode == ReplaceMode::CreateOnly ? ::link(temporary.c_str(), target->c_str())
                                                              : ::rename(temporary.c_str(), target->c_str());
        if (published != 0) error = errno;
    }
    // After a rename the name is gone already; after a link (or a failure) it goes now.
    if (mode == ReplaceMode::CreateOnly || error) ::unlink(temporary.c_str());
    if (error) {
        problem = error == EEXIST ? printable(path) + ": already exists"
                                  : printable(path) + ": cannot write: " + reason(error);
        return error;
    }
    syncFolder(folderOf(*target));
    return 0;
}

void removeStaleTemporaries(const std::string& target) {
    namespace fs = std::filesystem;
    const std::string prefix = fs::path(target).filename().string() + std::string(TemporaryMark);
    std::error_code error;
    // A folder that cannot be read ends the loop quietly through `error`.
    for (fs::directory_iterator it(folderOf(target), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // For a target named "state", "state.tmp-0a1b2c3d" passes both tests, while
        // "state.tmp-0a1b" fails on length and "state.tmp-0A1B2C3D" on its capitals.
        if (name.size() != prefix.size() + TemporaryDigits || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos) continue;
        struct stat info {};
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
    }
}

}  // namespace morvale
