// The state file held by a running program: locked against a second one,
// written whenever the switch changed, never replacing what is no file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "rig/TestDir.h"
#include "sim/SimStateFile.h"

namespace morvale::testing {
namespace {

namespace fs = std::filesystem;

TEST(SimStateFile, AMissingFileIsCreatedAtOnceAndASecondProgramIsLockedOut) {
    // The tests use relative names, which resolve inside this directory. Being declared first, it
    // is destroyed last, after the state file objects.
    TempDir dir;
    SimStateFile first;
    std::string error;
    ASSERT_TRUE(first.open("s.sim", error)) << error;
    EXPECT_EQ(first.loaded(), factoryFreshSwitch());
    EXPECT_EQ(fileContents("s.sim"), formatStateFile(factoryFreshSwitch())) << "the file exists from the start";

    // A second program on the same file, before and after the first one saved.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Read again each round, because the save at the end of the previous one changed the file.
        const std::string before = fileContents("s.sim");
        SimStateFile second;
        EXPECT_FALSE(second.open("s.sim", error));
        EXPECT_EQ(error, "s.sim: in use by another program, left untouched");
        EXPECT_EQ(fileContents("s.sim"), before);
        SimState changed = first.loaded();
        (*changed.buses[0])[0x02] = static_cast<uint8_t>(0x10 + round);
        // The second round shows that the lock outlives a save. A save ends by renaming a new file
        // into place, so a lock tied only to the replaced file would let the second program in.
        ASSERT_TRUE(first.save(changed, error)) << error;
    }
    // The two saves leave no temporary file behind.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"s.sim"});
}

// A save killed between its temporary file and the rename leaves the
// temporary file beside the state file: the next program to hold the lock
// removes it, and nothing else: another switch's, other names, a folder of
// that name, or a linked state file's own folder's. A program locked out
// removes nothing (the holder may be writing one).
TEST(SimStateFile, TemporaryFilesOfAKilledSaveGoWithTheNextStart) {
    TempDir dir;
    std::string error;
    fs::create_directory("store");
    ASSERT_TRUE(saveStateFile("store/s.sim", factoryFreshSwitch(8), error)) << error;
    fs::create_symlink("store/s.sim", "s.sim");
    const std::vector<std::string> stale = {"store/s.sim.tmp-0123abcd", "store/s.sim.tmp-ffffffff"};
    // The stale names end in eight lowercase hex digits; each of these misses that pattern in one
    // way: another state file's name, seven digits, nine, capitals, none at all, and last a file
    // beside the link instead of beside its target.
    const std::vector<std::string> kept = {"store/other.sim.tmp-0123abcd", "store/s.sim.tmp-0123abc",
                                           "store/s.sim.tmp-0123abcde", "store/s.sim.tmp-0123ABCD",
                                           "store/s.sim.tmp-", "s.sim.tmp-0123abcd"};
    for (const std::string& name : stale) writeFile(name, "half a state file");
    for (const std::string& name : kept) writeFile(name, "not ours");
    fs::create_directory("store/s.sim.tmp-aaaaaaaa");

    {
        SimStateFile holder;
        ASSERT_TRUE(holder.open("store/s.sim", error)) << error;
        for (const std::string& name : stale) EXPECT_FALSE(fs::exists(name)) << name;
        for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
        EXPECT_TRUE(fs::is_directory("store/s.sim.tmp-aaaaaaaa"));
        // Locked out: the file is left to its holder.
        writeFile("store/s.sim.tmp-12345678", "being written by the holder");
        // The temporary file appeared after the holder's own clean-up, so it survives only if a
        // program gets the lock before it removes anything. This one comes through the link, which
        // must lead to the same lock.
        SimStateFile second;
        EXPECT_FALSE(second.open("s.sim", error));
        EXPECT_TRUE(fs::exists("store/s.sim.tmp-12345678"));
    }
    // Through the link, the target's folder is the one cleaned.
    SimStateFile next;
    // The holder went out of scope above, so this open gets the lock and removes the file that the
    // locked-out program had to leave.
    ASSERT_TRUE(next.open("s.sim", error)) << error;
    EXPECT_FALSE(fs::exists("store/s.sim.tmp-12345678"));
    EXPECT_TRUE(fs::exists("s.sim.tmp-0123abcd"));
    EXPECT_TRUE(fs::is_symlink("s.sim"));
}

TEST(SimStateFile, TheLockGoesWithTheProgram) {
    TempDir dir;
    std::string error;
    // Eight ports make the stored switch differ from the one created for a missing file, so
    // loaded() shows that the file was really read.
    SimState state = factoryFreshSwitch(8);
    ASSERT_TRUE(saveStateFile("s.sim", state, error)) << error;
    {
        SimStateFile first;
        ASSERT_TRUE(first.open("s.sim", error)) << error;
        EXPECT_EQ(first.loaded(), state);
    }
    // No call releases the lock; the end of the scope above does.
    SimStateFile next;
    EXPECT_TRUE(next.open("s.sim", error)) << error;
}

TEST(SimStateFile, KeepWritesOnlyWhatTheSwitchChanged) {
    TempDir dir;
    SimStateFile file;
    std::string error;
    ASSERT_TRUE(file.open("s.sim", error)) << error;
    const std::string fresh = fileContents("s.sim");

    SimState state = file.loaded();
    state.portReads += 1000;  // accesses alone change nothing the switch holds
    state.portWrites += 10;
    state.byteWrites[3] += 2;  // a byte written over its own value
    // keep() reports success here without writing, since the state differs from the file in
    // counters alone.
    ASSERT_TRUE(file.keep(state, error)) << error;
    EXPECT_EQ(fileContents("s.sim"), fresh);
    ASSERT_TRUE(file.keep(state, error, true)) << error;
    EXPECT_EQ(fileContents("s.sim"), formatStateFile(state)) << "at the end the counters are written too";

    // The changes pile up on one state, and the file is checked after each. resetReleases is a
    // count too, but unlike portReads a change in it alone is written.
    const std::vector<std::function<void(SimState&)>> changes = {
        [](SimState& s) { s.resetLine = 0; },
        [](SimState& s) { (*s.buses[1])[0x20] ^= 1; },
        [](SimState& s) { (*s.buses[3])[0x00] = 0x03; },
        [](SimState& s) { s.resetReleases += 1; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        changes[i](state);
        ASSERT_TRUE(file.keep(state, error)) << error;
        std::string loadError;
        auto loaded = loadStateFile("s.sim", loadError);
        ASSERT_TRUE(loaded) << loadError;
        EXPECT_EQ(*loaded, state);
    }
}

TEST(SimStateFile, ALinkedStateFileStaysALink) {
    TempDir dir;
    fs::create_directory("lab");
    std::string error;
    ASSERT_TRUE(saveStateFile("lab/real.sim", factoryFreshSwitch(16), error)) << error;
    fs::create_symlink("lab/real.sim", "s.sim");
    SimStateFile file;
    ASSERT_TRUE(file.open("s.sim", error)) << error;
    SimState state = file.loaded();
    state.resetLine = 0;
    // Renaming over s.sim itself would replace the link with a plain file and leave real.sim with
    // its old contents, so the save has to work on the link's target.
    ASSERT_TRUE(file.save(state, error)) << error;
    EXPECT_TRUE(fs::is_symlink("s.sim"));
    EXPECT_EQ(fileContents("lab/real.sim"), formatStateFile(state));
    EXPECT_EQ(namesIn("lab"), std::vector<std::string>{"real.sim"});
    SimStateFile second;
    EXPECT_FALSE(second.open("lab/real.sim", error)) << "the link's target is the locked file";
}

TEST(SimStateFile, WhatCannotBeAStateFileIsRefusedAndLeftAsItIs) {
    TempDir dir;
    std::ofstream("afile") << "x";
    std::ofstream("bad.sim") << "model-code 3\nflow 1\n";
    { std::ofstream("huge.sim"); }
    // One byte over the limit, reached without writing the contents; the block above has closed
    // the stream by then.
    fs::resize_file("huge.sim", MaxInputFileSize + 1);
    fs::create_directory("folder.sim");
    // A plain open of a FIFO for reading blocks until a writer appears, and there is none here, so
    // the test would hang if open() waited on it.
    ASSERT_EQ(::mkfifo("fifo.sim", 0644), 0);
    fs::create_symlink("nowhere.sim", "dangling.sim");
    const bool device = makeNullDevice("device.sim");
    struct Case {
        std::string path;
        std::string error;
    };
    std::vector<Case> cases = {
        {"missing/s.sim", "missing/s.sim: cannot write: No such file or directory"},
        {"afile/s.sim", "afile/s.sim: cannot use: Not a directory"},
        {"bad.sim", "bad.sim:2: unknown key 'flow'"},
        {"huge.sim", "huge.sim: larger than 4 MiB, not read"},
        {"folder.sim", "folder.sim: is a directory, not a regular file"},
        {"fifo.sim", "fifo.sim: is a FIFO, not a regular file"},
        {"dangling.sim", "dangling.sim: is a dangling symbolic link"},
    };
    // The device case runs only where the node could be made, which usually takes privileges.
    if (device) cases.push_back({"device.sim", "device.sim: is a character device, not a regular file"});
    // Taken after all the entries above exist, so a later difference comes from the open() calls.
    const std::vector<std::string> before = namesIn(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new object and an empty error for each path, so that no message is carried over from
        // the case before.
        SimStateFile file;
        std::string error;
        EXPECT_FALSE(file.open(c.path, error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(namesIn(dir.path()), before) << "nothing created or replaced";
    EXPECT_EQ(fileContents("bad.sim"), "model-code 3\nflow 1\n");
    EXPECT_TRUE(fs::is_fifo("fifo.sim"));
    EXPECT_TRUE(fs::is_symlink("dangling.sim"));
    // Opening through the dangling link must not create its target.
    EXPECT_FALSE(fs::exists("nowhere.sim"));
}

}  // namespace
}  // namespace morvale::testing
