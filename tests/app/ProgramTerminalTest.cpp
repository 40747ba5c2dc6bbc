// The built morvale on a simulated switch, on a pseudo-terminal under a
// job-control shell as at a user's prompt: what reaches the terminal while
// the program works, and the terminal after every way out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "rig/SwitchSetup.h"
#include "rig/TestDir.h"
#include "rig/PtyHarness.h"
#include "sim/SimState.h"

#ifdef MORVALE_BINARY

namespace morvale::testing {
namespace {

// Sets the flow-control modes the program must give back, records the
// modes before, while stopped (Ctrl-Z) and after, continues a stopped
// program once the test sends a line, and records the exit status.
const char* const Shell = R"(
stty ixon ixoff
echo "before=$(stty -g)="
set -m
"$0" --simulate="$1"
rc=$?
if [ $rc = 148 ]; then echo "stopped=$(stty -g)="; read go; fg; rc=$?; fi
echo "after=$(stty -g)= status=$rc="
)";

std::unique_ptr<PtyChild> startProgram(const std::string& stateFile) {
    return std::make_unique<PtyChild>(PtyChild::Options{}, [stateFile](PtyChild&) {
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::execl("/bin/bash", "bash", "-c", Shell, MORVALE_BINARY, stateFile.c_str(), static_cast<char*>(nullptr));
        return 97;
    });
}

// The value the shell printed as NAME=VALUE=, or "" when it has not.
std::string shellValue(const std::string& out, const std::string& name) {
    std::smatch m;
    return std::regex_search(out, m, std::regex(name + "=([^=\r\n]*)=")) ? m[1].str() : std::string();
}

// The program: the shell's child.
pid_t programPid(pid_t shell) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos || text.find("(morvale)") == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == shell) return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

// xterm-256color: the normal screen back, the cursor visible and its style
// the user's own.
void expectTerminalGivenBack(const std::string& out) {
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos) << "the normal screen";
    EXPECT_TRUE(cursorLeftVisible(out)) << "a visible cursor";
    EXPECT_TRUE(cursorStyleGivenBack(out)) << out;
}

void writeSwitch(const std::string& path, uint32_t busyPolls = 1) {
    SimState state = SwitchSetup().state();
    state.writeBusyPolls = busyPolls;
    std::string error;
    ASSERT_TRUE(saveStateFile(path, state, error)) << error;
}

TEST(ProgramOnATerminal, ProgressMessagesReachTheTerminalBeforeTheirOutcome) {
    TempDir dir;
    writeSwitch("slow.sim", 99);  // each byte written keeps its chip busy for 99 polls
    auto program = startProgram("slow.sim");
    ASSERT_TRUE(program->started());
    ASSERT_TRUE(program->waitForOutput("Main Menu", 15000)) << program->output();

    struct Step {
        const char* name;
        std::string keys;
        std::string progress;
    };
    const std::vector<Step> steps = {
        // Port Configuration (third entry), then APPLY: two steps back from the first cell.
        {"Port Configuration APPLY", "\t\t\r\b\b\r", "Applying......."},
        // EXIT, Factory Reset (sixth entry), Yes.
        {"Factory Reset", "\t\r\t\t\t\r\t\r", "Factory reset ......"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        program->mark();
        program->send(step.keys);
        ASSERT_TRUE(program->waitForOutput("OK !", 15000)) << program->sinceMark();
        const std::string out = program->sinceMark();
        const size_t progress = out.find(step.progress);
        ASSERT_NE(progress, std::string::npos) << "the message never reached the terminal";
        EXPECT_NE(out.find("OK !", progress), std::string::npos) << "the message came after the outcome";
    }
    program->send("\t\r\x1b");  // back to the Main Menu, and Esc leaves it
    ASSERT_TRUE(program->waitForOutput("status=", 15000)) << program->sinceMark();
    EXPECT_EQ(shellValue(program->output(), " status"), "0");
}

TEST(ProgramOnATerminal, EveryWayOutGivesTheTerminalBackAsItWas) {
    enum class Way { Keys, Signal, FolderGone, Suspend };
    struct Case {
        const char* name;
        Way way;
        std::string keys;  // typed at the terminal
        int signal;        // sent to the program
        const char* status;
    };
    const std::vector<Case> cases = {
        {"Esc on the Main Menu", Way::Keys, "\x1b", 0, "0"},
        {"System Reset (five entries on, Yes)", Way::Keys, "\t\t\t\t\t\r\t\r", 0, "0"},
        {"an error on the way out: the state file's folder is gone", Way::FolderGone, "\x1b", 0, "1"},
        {"Ctrl-C", Way::Keys, "\x03", 0, "130"},
        {"Ctrl-\\ (SIGQUIT)", Way::Keys, "\x1c", 0, "131"},
        {"SIGTERM", Way::Signal, "", SIGTERM, "143"},
        {"SIGHUP", Way::Signal, "", SIGHUP, "129"},
        {"SIGINT", Way::Signal, "", SIGINT, "130"},
        {"Ctrl-Z, fg, then Esc", Way::Suspend, "\x1b", 0, "0"},
    };
    TempDir dir;
    // All start at once: their start-up waits run side by side.
    std::vector<std::unique_ptr<PtyChild>> programs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string folder = "run" + std::to_string(i);
        std::filesystem::create_directory(folder);
        writeSwitch(folder + "/switch.sim");
        programs.push_back(startProgram(folder + "/switch.sim"));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        PtyChild& program = *programs[i];
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.waitForOutput("Main Menu", 15000)) << program.output();
        const std::string before = shellValue(program.output(), "before");
        ASSERT_FALSE(before.empty()) << program.output();

        termios running{};
        ASSERT_TRUE(program.modes(running));
        EXPECT_FALSE(running.c_iflag & (IXON | IXOFF)) << "flow control off while the program runs";
        // Ctrl-S is a key like others: the display goes on (Tab moves to the next entry).
        program.mark();
        program.send("\x13\t");
        ASSERT_TRUE(program.waitForOutput("Trunk Port Assignment")) << program.sinceMark();
        program.drain();

        if (c.way == Way::Suspend) {
            program.mark();
            program.send("\x1a");
            ASSERT_TRUE(program.waitForOutput("stopped=")) << program.sinceMark();
            EXPECT_EQ(shellValue(program.output(), "stopped"), before) << "the shell's modes while stopped";
            expectTerminalGivenBack(program.sinceMark());
            program.mark();
            program.send("go\n");
            ASSERT_TRUE(program.waitForOutput("Trunk Port Assignment")) << "the screen is drawn again";
            program.drain();
            ASSERT_TRUE(program.modes(running));
            EXPECT_FALSE(running.c_iflag & (IXON | IXOFF)) << "the program's modes are back";
        }
        if (c.way == Way::FolderGone) std::filesystem::remove_all("run" + std::to_string(i));
        program.mark();
        if (c.way == Way::Signal) {
            const pid_t pid = programPid(program.pid());
            ASSERT_GT(pid, 0);
            ::kill(pid, c.signal);
        }
        program.send(c.keys);
        ASSERT_TRUE(program.waitForOutput("status=", 15000)) << program.sinceMark();
        EXPECT_EQ(shellValue(program.output(), " status"), c.status);
        EXPECT_EQ(shellValue(program.output(), "after"), before) << "the shell's modes";
        expectTerminalGivenBack(program.sinceMark());
    }
}

}  // namespace
}  // namespace morvale::testing

#endif
