// Bounded reads of regular files and the atomic replace of the files the program writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "rig/SwitchSetup.h"
#include "rig/TestDir.h"
#include "platform/Files.h"
#include "platform/Termination.h"

namespace morvale::testing {
namespace {

namespace fs = std::filesystem;

// Runs the file functions on real files, links, FIFOs, folders and devices, and compares status,
// message and what is left on disk. Each test creates a TempDir before it writes anything, because
// the names it uses are relative and the final listings are taken from that folder. Most tests
// walk a table of cases through one function and compare the problem text in full. Those on
// replacement also list the folder afterwards, so that a forgotten temporary file fails the test
// even when the contents are right.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A read that blocked would hang the test: a deadline ends the process instead.
class Deadline {
public:
    // SIGALRM is left at its default action, which ends the process after 20 seconds.
    Deadline() { ::alarm(20); }
    // Cancels the alarm, which would otherwise strike during a later test.
    ~Deadline() { ::alarm(0); }
};

TEST(ReadRegularFile, ReadsRegularFilesWholeAndRefusesEverythingElse) {
    TempDir dir;
    Deadline deadline;
    writeText("plain", "two\nlines\n");
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("folder");
    // truncate does not create files, so this must fail; the stream below then makes the empty
    // file that is stretched to one byte over the limit.
    ASSERT_EQ(::truncate("sparse", 0), -1);  // no such file yet
    { std::ofstream("sparse"); }
    ASSERT_EQ(::truncate("sparse", static_cast<off_t>(MaxInputFileSize) + 1), 0);  // a hole, no disk used
    fs::create_symlink("plain", "link");
    fs::create_symlink("fifo", "fifo-link");
    const bool device = makeNullDevice("device");

    struct Case {
        std::string path;
        FileRead::Status status;
        std::string textOrProblem;
    };
    // CannotOpen is for a path that could not be opened, Refused for one that exists but has the
    // wrong type or size. Links are followed, yet the message names the path as given: "fifo-link"
    // is reported under its own name.
    std::vector<Case> cases = {
        {"plain", FileRead::Read, "two\nlines\n"},
        {"link", FileRead::Read, "two\nlines\n"},
        {"missing", FileRead::CannotOpen, "missing: cannot open: No such file or directory"},
        {"fifo", FileRead::Refused, "fifo: is a FIFO, not a regular file"},
        {"fifo-link", FileRead::Refused, "fifo-link: is a FIFO, not a regular file"},
        {"folder", FileRead::Refused, "folder: is a directory, not a regular file"},
        {"/dev/zero", FileRead::Refused, "/dev/zero: is a character device, not a regular file"},
        {"sparse", FileRead::Refused, "sparse: larger than 4 MiB, not read"},
    };
    // The node cannot be made everywhere, so its case is added only when that worked.
    if (device) cases.push_back({"device", FileRead::Refused, "device: is a character device, not a regular file"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const FileRead r = readRegularFile(c.path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(c.status == FileRead::Read ? r.text : r.problem, c.textOrProblem);
        // A refused file must hand back no partial text that a caller could take for its contents.
        if (c.status != FileRead::Read) {
            EXPECT_EQ(r.text, "");
        }
    }
}

TEST(ReadRegularFile, TheLimitIsInclusive) {
    TempDir dir;
    writeText("f", std::string(100, 'x'));
    // The same 100 bytes are read with a limit of 100 and refused with 99, so only a file larger
    // than the limit is turned away.
    EXPECT_EQ(readRegularFile("f", 100).status, FileRead::Read);
    const FileRead over = readRegularFile("f", 99);
    EXPECT_EQ(over.status, FileRead::Refused);
    EXPECT_EQ(over.problem, "f: larger than 99 bytes, not read");
}

TEST(ReadRegularFile, APendingTerminationSignalEndsTheRead) {
    TempDir dir;
    writeText("f", "text");
    // Must come before the signal is raised, as the default action of SIGTERM would end the test
    // process.
    TerminationSignals::install();
    ::raise(SIGTERM);
    // Stays 0 if nothing is thrown, and then the comparison with 128 + SIGTERM (143 on Linux)
    // fails.
    int status = 0;
    try {
        readRegularFile("f");
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    // Without this the signal would remain pending and end the reads of later tests too.
    TerminationSignals::clear();
    EXPECT_EQ(status, 128 + SIGTERM);
}

TEST(ReplaceFile, CreatesOrReplacesTheRegularFileAndLeavesNothingElse) {
    TempDir dir;
    std::string problem;
    ASSERT_EQ(replaceFile("new", "fresh\n", problem), 0) << problem;
    EXPECT_EQ(fileContents("new"), "fresh\n");
    // The mask can only be read by setting it, so a value is set for a moment and the old one put
    // back by the next call. With a mask of 022 a new file gets 0666 & ~022 = 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(fs::status("new").permissions(), static_cast<fs::perms>(0666 & ~mask));

    writeText("old", "before\n");
    // 0640 differs from the 0644 that a new file gets under the common mask of 022, so permissions
    // that were not carried over would show.
    ASSERT_EQ(::chmod("old", 0640), 0);
    ASSERT_EQ(replaceFile("old", "after\n", problem), 0) << problem;
    EXPECT_EQ(fileContents("old"), "after\n");
    EXPECT_EQ(fs::status("old").permissions(), static_cast<fs::perms>(0640)) << "the old file's permissions stay";
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"new", "old"}));
}

TEST(ReplaceFile, ALinkStaysAndItsTargetIsReplacedInItsOwnFolder) {
    TempDir dir;
    fs::create_directory("elsewhere");
    writeText("elsewhere/real", "before\n");
    fs::create_symlink("elsewhere/real", "first");
    // "second" leads to "first" and that to "elsewhere/real", so the replacement has to follow
    // more than one step.
    fs::create_symlink("first", "second");  // a chain of links
    std::string problem;
    ASSERT_EQ(replaceFile("second", "after\n", problem), 0) << problem;
    EXPECT_TRUE(fs::is_symlink("second"));
    EXPECT_TRUE(fs::is_symlink("first"));
    EXPECT_EQ(fs::read_symlink("first"), "elsewhere/real");
    EXPECT_EQ(fileContents("elsewhere/real"), "after\n");
    // Listing both folders shows that no temporary file stays, neither beside the target nor
    // beside the links.
    EXPECT_EQ(namesIn("elsewhere"), std::vector<std::string>{"real"});
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"elsewhere", "first", "second"}));
}

TEST(ReplaceFile, OnlyRegularFilesAreReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("folder");
    fs::create_symlink("nowhere", "dangling");
    fs::create_symlink("/dev/null", "to-device");
    fs::create_symlink("folder", "to-folder");
    const bool device = makeNullDevice("device");
    struct Case {
        const char* path;
        std::string problem;
    };
    // The wording tells the two situations apart: "is a" for the path itself, "links to" when a
    // link leads to something unsuitable.
    std::vector<Case> cases = {
        {"fifo", "fifo: is a FIFO, not a regular file"},
        {"folder", "folder: is a directory, not a regular file"},
        {"dangling", "dangling: is a dangling symbolic link"},
        {"to-device", "to-device: links to a character device, not to a regular file"},
        {"to-folder", "to-folder: links to a directory, not to a regular file"},
    };
    if (device) cases.push_back({"device", "device: is a character device, not a regular file"});
    const std::vector<std::string> before = namesIn(dir.path());
    // The three functions must refuse each path with the same message. The text is cleared between
    // calls so that one left by an earlier call cannot pass for a new one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string problem;
        EXPECT_FALSE(replacementTarget(c.path, problem));
        EXPECT_EQ(problem, c.problem);
        problem.clear();
        EXPECT_FALSE(checkReplaceable(c.path, problem));
        EXPECT_EQ(problem, c.problem);
        problem.clear();
        EXPECT_NE(replaceFile(c.path, "x", problem), 0);
        EXPECT_EQ(problem, c.problem);
    }
    EXPECT_EQ(namesIn(dir.path()), before) << "nothing created, nothing replaced";
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_TRUE(fs::is_symlink("dangling"));
    // Writing through the dangling link would have created its target.
    EXPECT_FALSE(fs::exists("nowhere"));
    if (device) {
        EXPECT_TRUE(fs::is_character_file("device"));
    }
}

TEST(ReplaceFile, AFailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
    TempDir dir;
    writeText("f", "old\n");
    struct Case {
        const char* name;
        std::function<int(std::string&)> replace;
        int error;
    };
    // Each row leaves "old\n" in place, which the next one relies on. In the first, the callback
    // returns false just before the new file would take its name, and that is reported as
    // ECANCELED.
    const Case cases[] = {
        {"cancelled before it is published",
         [](std::string& problem) { return replaceFile("f", "new\n", problem, ReplaceMode::Replace, [](int) { return false; }); },
         ECANCELED},
        {"disk full",
         [](std::string& problem) {
             // A file size limit stands in for a full disk; SIGXFSZ ignored so the write fails instead.
             rlimit old{}, limited{};
             ::getrlimit(RLIMIT_FSIZE, &old);
             limited = old;
             // Two bytes are fewer than the 13 to be written. Only the soft limit is lowered, so
             // the process may raise it again afterwards.
             limited.rlim_cur = 2;
             struct sigaction ignore {}, previous {};
             // The default action of SIGXFSZ ends the process; when it is ignored, the write
             // returns EFBIG.
             ignore.sa_handler = SIG_IGN;
             ::sigaction(SIGXFSZ, &ignore, &previous);
             ::setrlimit(RLIMIT_FSIZE, &limited);
             // The result is kept rather than returned at once, because the limit and the signal
             // action belong to the whole process and must be restored first.
             const int error = replaceFile("f", "new contents\n", problem);
             ::setrlimit(RLIMIT_FSIZE, &old);
             ::sigaction(SIGXFSZ, &previous, nullptr);
             return error;
         },
         EFBIG},
        {"create only, something there",
         [](std::string& problem) { return replaceFile("f", "new\n", problem, ReplaceMode::CreateOnly); }, EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        EXPECT_EQ(c.replace(problem), c.error);
        // The message has to start with the path; the rest depends on the error.
        EXPECT_EQ(problem.rfind("f: ", 0), 0u) << problem;
        EXPECT_EQ(fileContents("f"), "old\n");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
    }
}

TEST(ReplaceFile, CreateOnlyMakesANewFileAndTheLockTakenBeforeItIsPublishedHolds) {
    TempDir dir;
    std::string problem;
    int kept = -1;
    ASSERT_EQ(replaceFile("f", "text", problem, ReplaceMode::CreateOnly,
                          [&](int fd) {
                              // A duplicate shares the open file description, and a flock lock
                              // belongs to that. The lock thus outlives the closing of the
                              // descriptor passed in, until "kept" is closed as well.
                              kept = ::dup(fd);
                              return ::flock(kept, LOCK_EX | LOCK_NB) == 0;
                          }),
              0)
        << problem;
    EXPECT_EQ(fileContents("f"), "text");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"f"});
    // Opening the file anew gives a separate description, so its lock request conflicts with the
    // first even within one process. LOCK_NB makes it fail at once instead of waiting.
    const int other = ::open("f", O_RDONLY);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the published file is the locked one";
    ::close(other);
    ::close(kept);
}

TEST(CheckReplaceable, TheFolderMustTakeANewFile) {
    TempDir dir;
    writeText("afile", "x");
    struct Case {
        const char* path;
        bool ok;
        std::string problem;
    };
    // An existing file and a free name in a usable folder both pass. The failures differ in cause:
    // the folder is missing, a plain file stands where a folder is needed, or the folder exists
    // but takes no new files, as with /proc.
    const Case cases[] = {
        {"new.sim", true, ""},
        {"afile", true, ""},
        {"missing/new.sim", false, "missing/new.sim: cannot create a file in missing: No such file or directory"},
        {"afile/new.sim", false, "afile/new.sim: cannot use: Not a directory"},
        {"/proc/new.sim", false, "/proc/new.sim: cannot create a file in /proc: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string problem;
        EXPECT_EQ(checkReplaceable(c.path, problem), c.ok);
        EXPECT_EQ(problem, c.problem);
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"afile"}) << "the check leaves nothing behind";
}

}  // namespace
}  // namespace morvale::testing
