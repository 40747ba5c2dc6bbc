#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvale {

// The largest file the program reads: far beyond any of its data files, small
// enough that a wrong file never fills the memory.
constexpr size_t MaxInputFileSize = size_t{4} << 20;

struct FileRead {
    enum Status {
        Read,        // `text` holds the whole file
        CannotOpen,  // missing or not accessible: the caller's usual fallback applies
        Refused,     // there, but not a regular file, too large, or unreadable
    };
    Status status = CannotOpen;
    std::string text;
    std::string problem;  // one line naming the file (as printable() shows it), unless Read
};

// Reads a regular file whole, up to `limit` bytes. A FIFO, device, socket or
// directory is refused before it is opened (and again after, should it have
// been swapped meanwhile); the file is opened without blocking. A pending
// termination signal ends the read through TerminationSignals::checkpoint().
FileRead readRegularFile(const std::string& path, size_t limit = MaxInputFileSize);
// The same on a file already open (the state file, read through its lock).
FileRead readOpenFile(int fd, const std::string& path, size_t limit = MaxInputFileSize);

// The file a replacement of `path` writes: `path` itself when nothing is
// there yet or it is a regular file, the regular file at the end of its
// symbolic links when it is a link (the links stay as they are). A directory,
// FIFO, device, socket or a dangling link is refused: nullopt and `problem`.
std::optional<std::string> replacementTarget(const std::string& path, std::string& problem);

// Start-up check of a file the program will replace: its target as above,
// and a folder that takes a new file (one is created and removed again).
bool checkReplaceable(const std::string& path, std::string& problem);

// Writes the whole of `text` to `fd`, going on after a partial or an
// interrupted write. Returns 0, or the errno of the write that failed (EIO
// for one that wrote nothing). Only write(2) is called: a signal handler may
// use it.
int writeAll(int fd, std::string_view text);

enum class ReplaceMode {
    Replace,     // the new contents take the place of whatever regular file is there
    CreateOnly,  // fails with EEXIST when anything is there already
};

// Writes `text` to a temporary file created exclusively in the target's own
// folder, flushes it to the disk, lets `beforePublish` act on it (a lock
// taken there is held on the new file; false cancels), then renames it over
// the target and flushes the folder. An existing file's permissions are
// kept; a new one gets 0666 less the umask. The temporary file never
// outlives the call. Returns 0, or the errno of the step that failed with
// `problem` set to "PATH: cannot write: reason". Every message names its
// file as printable() shows it.
int replaceFile(const std::string& path, std::string_view text, std::string& problem,
                ReplaceMode mode = ReplaceMode::Replace, const std::function<bool(int fd)>& beforePublish = {});

// Removes the temporary files that replacements of `target` (the file a
// replacement writes, as replacementTarget gives it) left behind when they
// were killed: the regular files of its folder named after it with
// ".tmp-" and eight lowercase hex digits, as replaceFile names them. Only
// for a caller holding the lock under which every replacement of `target`
// is made, so that none of them is still being written.
void removeStaleTemporaries(const std::string& target);

}  // namespace morvale
