// The built morvale program run against simulated switch state files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "Fixture.h"
#include "access/CommandLine.h"
#include "sim/SimState.h"

#ifdef MORVALE_BINARY

namespace morvale::testing {
namespace {

// Runs the built program through the shell and checks what a user would see: exit status, standard
// output and standard error. Each run is a separate process, so the simulated switch passes
// through a state file: a test saves it, runs the program, then loads the file again to look at
// the reset line, the counters and the EEPROM bytes. Tests create their TempDir first, because the
// state and capture files have relative names.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// A file that can't be opened gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs morvale in the current directory with standard input not a terminal.
Outcome runMorvale(const std::string& arguments) {
    // Only the program's path is quoted. The shell splits the arguments at spaces, so a path
    // passed in them must contain none.
    const std::string command = std::string("'") + MORVALE_BINARY + "' " + arguments +
                                " </dev/null >morvale.out 2>morvale.err";
    const int raw = std::system(command.c_str());
    Outcome o;
    // The raw value is a wait status: 0x0100 means exit status 1. Anything but a normal exit, a
    // failed system() included, becomes -1.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = slurp("morvale.out");
    o.err = slurp("morvale.err");
    // The captures must go before the caller counts files, or filesIn would never find 0.
    std::filesystem::remove("morvale.out");
    std::filesystem::remove("morvale.err");
    return o;
}

// Counts direct entries only; a subdirectory counts as one.
size_t filesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(Program, ArgumentErrorsTouchNothing) {
    struct Case {
        const char* arguments;
        std::string err;
    };
    const std::string usage = std::string(UsageLine) + "\n";
    // A refused port gives the message alone; wrong options or a surplus word add the usage line.
    const Case cases[] = {
        {"379", "Argument Error !!\n"},
        {"--simulate=x.sim 379", "Argument Error !!\n"},
        {"3F8 --simulate=x.sim", "Argument Error !!\n"},
        {"--simulate=x.sim --device=/dev/null", "Argument Error !!\n" + usage},
        {"--bogus --simulate=x.sim", "Argument Error !!\n" + usage},
        {"--simulate=x.sim 378 a.dat b", "Argument Error !!\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir dir;
        const Outcome o = runMorvale(c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(filesIn(dir.path()), 0u) << "no state file is created";
    }
}

TEST(Program, IncorrectVersionEndsWithTheSwitchRunningAsBefore) {
    TempDir dir;
    SimState s = factoryFreshSwitch(24);
    // 0xA5 has the accepted high nibble but bit 2 set, so the probe prints its message instead of
    // failing silently.
    for (int chip = 0; chip < 3; ++chip) (*s.buses[chip])[0x5D] = 0xA5;
    s.resetLine = 1;
    std::string error;
    ASSERT_TRUE(saveStateFile("s.sim", s, error)) << error;

    const Outcome o = runMorvale("--simulate=s.sim");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Error : Incorrect Version !\n");
    auto after = loadStateFile("s.sim", error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(after->resetLine, 1);
    EXPECT_EQ(after->resetReleases, 1u);  // the line went back up
    EXPECT_EQ(after->runningAccesses, 0u);
    EXPECT_EQ(after->buses, s.buses) << "no EEPROM byte changed";
}

TEST(Program, WithoutATerminalItSaysSoAndReleasesTheSwitch) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(saveStateFile("s.sim", factoryFreshSwitch(16), error)) << error;
    const Outcome o = runMorvale("--simulate=s.sim 278");
    EXPECT_EQ(o.status, 1);
    // Needed by the next check: on an empty string, find gives npos and size() - 1 wraps to the
    // same value, so it would pass.
    EXPECT_NE(o.err, "");
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    auto after = loadStateFile("s.sim", error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(after->resetLine, 1);
    EXPECT_EQ(after->resetReleases, 1u);
    EXPECT_EQ(after->abortedTransactions, 0u);
}

TEST(Program, HelpAndVersionGoToStandardOutput) {
    TempDir dir;
    const Outcome help = runMorvale("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: morvale"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = runMorvale("--version");
    EXPECT_EQ(version.status, 0);
    // rfind from position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(version.out.rfind("morvale ", 0), 0u);
}

TEST(Program, AnUnusableDeviceIsOneLineAndStatus1) {
    TempDir dir;
    const Outcome o = runMorvale("--device=" + (dir.path() / "missing").string());
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find((dir.path() / "missing").string()), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
}

}  // namespace
}  // namespace morvale::testing

#endif
