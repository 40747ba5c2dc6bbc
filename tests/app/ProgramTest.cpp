// The built morvale program run against simulated switch state files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rig/SwitchSetup.h"
#include "rig/TestDir.h"
#include "rig/PtyHarness.h"
#include "app/CommandLine.h"
#include "sim/SimState.h"

#ifdef MORVALE_BINARY

namespace morvale::testing {
namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs morvale in the current directory, standard input and output on a
// pseudo-terminal when `onTerminal` (else from /dev/null and to a file);
// standard error always to a file.
Outcome runMorvale(const std::string& arguments, bool onTerminal = false, const char* term = "xterm-256color") {
    // Appended piece by piece: GCC 12 misreads "literal" + std::string at -O2 (-Warray-bounds).
    std::string command = "'";
    command.append(MORVALE_BINARY).append("' ").append(arguments);
    Outcome o;
    if (onTerminal) {
        PtyChild child({.term = term}, [&](PtyChild&) {
            const int err = ::open("morvale.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, STDERR_FILENO);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            return 97;
        });
        const std::optional<int> raw = child.waitExit(30000);
        o.status = raw && WIFEXITED(*raw) ? WEXITSTATUS(*raw) : -1;
        o.out = child.output();
    } else {
        const int raw = std::system((command + " </dev/null >morvale.out 2>morvale.err").c_str());
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = slurp("morvale.out");
        std::filesystem::remove("morvale.out");
    }
    o.err = slurp("morvale.err");
    std::filesystem::remove("morvale.err");
    return o;
}

size_t filesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(Program, ArgumentErrorsTouchNothing) {
    struct Case {
        const char* arguments;
        std::string reason;
    };
    const Case cases[] = {
        {"379", "base '379' is not 278, 2BC, 378 or 3BC"},
        {"-h", "base '-h' is not 278, 2BC, 378 or 3BC"},
        {"--simulate=x.sim 379", "base '379' is not 278, 2BC, 378 or 3BC"},
        {"3F8 --simulate=x.sim", "base '3F8' is not 278, 2BC, 378 or 3BC"},
        {"--simulate=x.sim --device=/dev/null", "--simulate and --device exclude each other"},
        {"--bogus --simulate=x.sim", "unknown option '--bogus'"},
        {"--simulate=x.sim 378 a.dat b", "at most a base and a defaults file; 'b' is one argument too many"},
        {"--json --simulate=x.sim", "--json needs --show or --apply"},
        {"--apply=a.json --show --simulate=x.sim", "--show and --apply exclude each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir dir;
        const Outcome o = runMorvale(c.arguments);
        EXPECT_EQ(o.status, 1);
        std::string error = ArgumentError;
        error.append("\n").append(c.reason).append("\n").append(UsageLine).append("\n");
        EXPECT_EQ(o.err, error);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(filesIn(dir.path()), 0u) << "no state file is created";
    }
}

// A settings file that --apply refuses stops the program before the state
// file is read or created and before the way-back file is written.
TEST(Program, ARefusedSettingsFileTouchesNothing) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(saveStateFile("s.sim", SwitchSetup(16).state(), error)) << error;
    const std::string state = slurp("s.sim");
    writeFile("bad.json", "{\"ports\": [{\"port\": 25, \"flow_control\": true}]}");
    writeFile("broken.json", "{\"aging\": {\"enabled\": true,\n}");
    struct Case {
        const char* arguments;
        std::string err;
    };
    const Case cases[] = {
        {"--apply=bad.json --simulate=s.sim", "morvale: bad.json: ports[0].port: 25 is not a port (1 to 24)\n"},
        {"--apply=bad.json --simulate=new.sim --backup=old.bak",
         "morvale: bad.json: ports[0].port: 25 is not a port (1 to 24)\n"},
        {"--apply=broken.json --dry-run --json --simulate=s.sim",
         "morvale: broken.json: line 2, column 1: syntax error while parsing object key - unexpected '}'; "
         "expected string literal\n"},
        {"--apply=missing.json --simulate=s.sim", "morvale: missing.json: cannot open: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome o = runMorvale(c.arguments);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(slurp("s.sim"), state) << "the state file as it was";
        EXPECT_FALSE(std::filesystem::exists("new.sim"));
        EXPECT_FALSE(std::filesystem::exists("old.bak"));
        EXPECT_EQ(filesIn(dir.path()), 3u) << "no file made";
    }
    // The way-back file is checked as --backup checks its own, before the
    // switch is touched too.
    writeFile("good.json", "{\"load_balancing\": \"port\"}");
    writeFile("old.bak", "kept");
    const Outcome o = runMorvale("--apply=good.json --backup=old.bak --simulate=s.sim");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "morvale: old.bak: already exists; --force replaces it\n");
    EXPECT_EQ(slurp("old.bak"), "kept");
    EXPECT_EQ(slurp("s.sim"), state) << "the state file as it was";
}

TEST(Program, IncorrectVersionEndsWithTheSwitchRunningAsBefore) {
    TempDir dir;
    SimState s = SwitchSetup().state();
    for (int chip = 0; chip < 3; ++chip) (*s.buses[chip])[0x5D] = 0xA5;
    s.resetLine = 1;
    std::string error;
    ASSERT_TRUE(saveStateFile("s.sim", s, error)) << error;

    const Outcome o = runMorvale("--simulate=s.sim", true);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Error : Incorrect Version !\n");
    auto after = loadStateFile("s.sim", error);
    ASSERT_TRUE(after) << error;
    EXPECT_EQ(after->resetLine, 1);
    EXPECT_EQ(after->resetReleases, 1u);  // the line went back up
    EXPECT_EQ(after->runningAccesses, 0u);
    EXPECT_EQ(after->buses, s.buses) << "no EEPROM byte changed";
}

// Checked before the probe: the switch is not touched, a state file neither
// created nor written, whichever of the two streams is not a terminal.
TEST(Program, WithoutATerminalNothingIsTouched) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(saveStateFile("s.sim", SwitchSetup(16).state(), error)) << error;
    const std::string before = slurp("s.sim");
    struct Case {
        const char* arguments;
        bool onTerminal;
    };
    const Case cases[] = {
        {"--simulate=s.sim 278", false},
        {"--simulate=s.sim </dev/null", true},
        {"--simulate=s.sim >/dev/null", true},
        {"--simulate=new.sim", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome o = runMorvale(c.arguments, c.onTerminal);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "morvale: standard input and output must be a terminal\n");
        EXPECT_EQ(slurp("s.sim"), before) << "the state file is not written";
        EXPECT_FALSE(std::filesystem::exists("new.sim")) << "no state file is created";
    }
}

// The terminal's type is checked before the probe as well: a terminal the
// screens cannot run on costs the switch no reset.
TEST(Program, ATerminalTypeThatCannotBeUsedTouchesNothing) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(saveStateFile("s.sim", SwitchSetup(8).state(), error)) << error;
    const std::string before = slurp("s.sim");
    struct Case {
        const char* term;
        std::string err;
    };
    const Case cases[] = {
        {"dumb", "morvale: terminal type \"dumb\" cannot position the cursor\n"},
        {"morvale-no-such-terminal", "morvale: cannot use terminal type \"morvale-no-such-terminal\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const Outcome o = runMorvale("--simulate=s.sim", true, c.term);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(slurp("s.sim"), before) << "the switch was probed";
    }
}

TEST(Program, HelpAndVersionGoToStandardOutput) {
    TempDir dir;
    const Outcome help = runMorvale("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: morvale"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Outcome version = runMorvale("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("morvale ", 0), 0u);
}

// Every base the program tries goes to the named device, which cannot be
// opened: the cable test fails on each, and the device is named once.
TEST(Program, AnUnusableDeviceFailsTheCableTestAndIsNamedWithItsFix) {
    TempDir dir;
    const std::string device = (dir.path() / "missing").string();
    const Outcome o = runMorvale("--device=" + device, true);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Error : parallel port fail !\nbases 378, 3BC and 278: " + device +
                         ": no such device; load the ppdev module (sudo modprobe ppdev)\n");
}

}  // namespace
}  // namespace morvale::testing

#endif
