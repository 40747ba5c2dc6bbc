// The terminal console on a real (pseudo-)terminal: what reaches the
// terminal, the key bytes, the exits that must give the terminal back, and
// the refusal to start without one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "rig/PtyHarness.h"
#include "platform/Files.h"
#include "platform/TerminalConsole.h"
#include "platform/Termination.h"

namespace morvale::testing {
namespace {

// Runs TerminalConsole in a child process on a pseudo-terminal and judges it from the parent by
// the bytes sent to the terminal, the lines the child reports, its exit status and the terminal
// modes. The parent waits for a report or a piece of text before it types, signals or resizes, so
// each check starts from a known state of the child. A mark in the output separates what one
// action sent from what came before. Two helpers serve several tests: keyLoop echoes key bytes as
// numbers, and drawMenu paints a menu with one selected entry.
const char* const RestoreScreen = "\x1b[?1049l";  // xterm's rmcup: back to the shell's screen

#if defined(__SANITIZE_ADDRESS__)
// True when AddressSanitizer is built in, which changes how a crashing child ends. GCC announces
// it with __SANITIZE_ADDRESS__, Clang through __has_feature. The second question sits in an #if of
// its own because a preprocessor without __has_feature cannot parse the call, even behind a
// defined() that is false.
constexpr bool SanitizerOwnsFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizerOwnsFaults = true;
#else
constexpr bool SanitizerOwnsFaults = false;
#endif
#else
constexpr bool SanitizerOwnsFaults = false;
#endif

// Asks infocmp by its exit status and discards its output. The answer is also false when infocmp
// itself is not installed, so the tests are then skipped or report a missing entry.
bool terminfoHas(const char* term) {
    std::string command = std::string("infocmp ") + term + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class TerminalConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp keeps the test body from running, so no child is started on a
        // machine without this entry.
        if (!terminfoHas("xterm-256color")) GTEST_SKIP() << "no terminfo entry for xterm-256color";
    }
};

// The child's side of most tests: starts the console, shows `draw`, then
// reports every key byte until "q"; a termination signal ends it as main does.
int keyLoop(PtyChild& child, const std::function<void(TerminalConsole&)>& draw) {
    // Lives outside the try block so that the handler below can still call end() on it after a
    // ProgramExit has unwound the loop.
    TerminalConsole console;
    std::string error;
    if (!console.begin(error)) {
        child.report("begin failed: " + error);
        return 2;
    }
    try {
        console.setCursorShape(CursorHidden);
        draw(console);
        // Sent after the drawing calls and before the first readKey. It tells that the console has
        // started, not that the text has reached the terminal, so a test that needs the text waits
        // for that as well.
        child.report("ready");
        while (true) {
            uint8_t key = console.readKey();
            // Reported before the test for "q", so a run that ends normally has 113 as its last
            // line.
            child.report(std::to_string(key));
            if (key == 'q') break;
        }
    } catch (const ProgramExit& exit) {
        // The terminal is given back before the status is returned. That status becomes the
        // child's exit status, which the signal tests compare with 128 plus the signal number.
        console.end();
        return exit.status;
    }
    console.end();
    return 0;
}

TEST_F(TerminalConsoleTest, ShowsCodePage437AndTheColoursOfTheBuffer) {
    struct Case {
        const char* name;
        const char* locale;
        std::string line1;  // what "A", 0x01, 0xC4, 0xDB, 0x00, "z" look like
    };
    const std::vector<Case> cases = {
        {"UTF-8 locale: the DOS glyphs", "C.UTF-8", "A\u263A\u2500\u2588 z"},
        {"ASCII-only locale: ASCII shapes and ?", "C", "A?-# z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyChild child({.locale = c.locale}, [](PtyChild& self) {
            return keyLoop(self, [](TerminalConsole& console) {
                console.setTextPosition(1, 1);
                // The explicit length of 6 is needed because the text holds a NUL, at which a
                // plain C string would end. The NUL must come out as a blank: in the UTF-8 case
                // the six cells read A, U+263A, U+2500, U+2588, space, z, and in the ASCII case A,
                // ?, -, #, space, z.
                console.writeText(std::string("A\x01\xC4\xDB\x00z", 6));
                console.setTextColor(0);
                console.setBackColor(7);
                console.setTextPosition(2, 1);
                console.writeText("HL");
                console.setTextColor(14);
                console.setBackColor(0);
                console.writeText("Y");
                // Colour 16 on background 7 is the status line's combination, which the test
                // expects to see as blinking text. Black on the same background, used for HL
                // above, must come out as plain colours.
                console.setTextColor(16);
                console.setBackColor(7);
                console.setTextPosition(25, 38);
                console.writeText("OK !");
            });
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForReport("ready"));
        // This is the text drawn last and lowest on the screen, so the checks that follow can
        // expect the earlier rows to be in the output already.
        ASSERT_TRUE(child.waitForOutput("OK !")) << child.output();
        const std::string& out = child.output();
        EXPECT_NE(out.find(c.line1), std::string::npos) << out;
        EXPECT_EQ(out.find('\x01'), std::string::npos) << "a control byte reached the terminal";
        EXPECT_NE(out.find("\x1b[30m\x1b[47mHL"), std::string::npos) << "highlight: black on light grey";
        EXPECT_NE(out.find("\x1b[93m"), std::string::npos) << "colour 14 is bright yellow";
        // The status line: blink (SGR 5, alone or in a list) among the
        // attributes set just before it.
        EXPECT_TRUE(std::regex_search(out, std::regex("\x1b\\[([0-9;]*;)?5(;[0-9;]*)?m(\x1b\\[[0-9;]*m)*OK !"))) << out;
        EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << "hidden cursor";
        child.send("q");
        auto status = child.waitExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        EXPECT_NE(child.output().find(RestoreScreen), std::string::npos);
    }
}

// What terminals send for keys, whatever their TERM says: xterm, vt220 and
// PuTTY, rxvt, the Linux console, tmux and screen panes, keypads in
// application mode. Each with the PC key bytes the screen loop must get.
struct KeyCase {
    const char* name;
    std::string sent;
    // One number for each return of readKey: {0, 72} takes two calls, the prefix 0 and then the
    // scan code. An empty list means that the sequence is swallowed whole and gives no key.
    std::vector<int> bytes;
};
// The entries run in this order in one child, so a sequence that left bytes behind would spoil the
// next one. No entry may expect 113, since keyLoop stops at "q". Keypad 1 ends in that very
// letter: if its sequence were split, the child would quit early.
const std::vector<KeyCase> KeyCases = {
    {"Enter", "\r", {13}},
    {"Enter as LF", "\n", {13}},
    {"Tab", "\t", {9}},
    {"Backspace (DEL)", "\x7f", {8}},
    {"Backspace (BS)", "\b", {8}},
    {"Space", " ", {32}},
    {"letter", "a", {97}},
    {"H is a plain byte", "H", {72}},
    {"Ctrl-S is an ignored key, not flow control", "\x13", {}},
    {"Ctrl-Q likewise", "\x11", {}},
    {"Ctrl-A", "\x01", {}},
    {"Ctrl-L redraws the terminal and reaches no screen", "\x0c", {}},
    {"NUL would pose as a prefix byte", std::string(1, '\0'), {}},
    {"a non-ASCII character is dropped, not split into bytes", "\xc3\xa9", {}},
    {"Up", "\x1b[A", {0, 72}},
    {"Down", "\x1b[B", {0, 80}},
    {"Right", "\x1b[C", {0, 77}},
    {"Left", "\x1b[D", {0, 75}},
    {"Up, application mode", "\x1bOA", {0, 72}},
    {"Down, application mode", "\x1bOB", {0, 80}},
    {"Right, application mode", "\x1bOC", {0, 77}},
    {"Left, application mode", "\x1bOD", {0, 75}},
    {"Home (PuTTY, tmux, screen)", "\x1b[1~", {0, 71}},
    {"Home (rxvt)", "\x1b[7~", {0, 71}},
    {"Home (xterm)", "\x1b[H", {0, 71}},
    {"Home (xterm, application mode)", "\x1bOH", {0, 71}},
    {"End (PuTTY, tmux, screen)", "\x1b[4~", {0, 79}},
    {"End (rxvt)", "\x1b[8~", {0, 79}},
    {"End (xterm)", "\x1b[F", {0, 79}},
    {"End (xterm, application mode)", "\x1bOF", {0, 79}},
    {"Insert", "\x1b[2~", {0, 82}},
    {"Delete", "\x1b[3~", {0, 83}},
    {"Page Up", "\x1b[5~", {0, 73}},
    {"Page Down", "\x1b[6~", {0, 81}},
    {"Shift-Tab", "\x1b[Z", {0, 15}},
    // Function keys mean nothing to the program and give no key: as PC
    // scan codes F7 to F10 (65 to 68) would be "A" to "D".
    {"F1 (xterm, vt100)", "\x1bOP", {}},
    {"F1 (vt220, PuTTY, rxvt)", "\x1b[11~", {}},
    {"F1 (Linux console)", "\x1b[[A", {}},
    {"F2 (xterm)", "\x1bOQ", {}},
    {"F3 (vt220)", "\x1b[13~", {}},
    {"F4 (xterm)", "\x1bOS", {}},
    {"F4 (Linux console)", "\x1b[[D", {}},
    {"F5", "\x1b[15~", {}},
    {"F5 (Linux console)", "\x1b[[E", {}},
    {"F6", "\x1b[17~", {}},
    {"F7", "\x1b[18~", {}},
    {"F8", "\x1b[19~", {}},
    {"F9", "\x1b[20~", {}},
    {"F10", "\x1b[21~", {}},
    {"F12", "\x1b[24~", {}},
    {"keypad Enter", "\x1bOM", {13}},
    {"keypad 0", "\x1bOp", {'0'}},
    {"keypad 1", "\x1bOq", {'1'}},
    {"keypad 5", "\x1bOu", {'5'}},
    {"keypad 9", "\x1bOy", {'9'}},
    {"keypad .", "\x1bOn", {'.'}},
    {"F11 is no key of the program", "\x1b[23~", {}},
    {"unknown CSI", "\x1b[99~", {}},
    {"Ctrl-Up", "\x1b[1;5A", {}},
    {"Shift-Delete", "\x1b[3;2~", {}},
    {"Shift-F1 (older xterm)", "\x1bO2P", {}},
    {"Shift-Insert (rxvt)", "\x1b[2$", {}},
    {"Ctrl-Home (rxvt)", "\x1b[7^", {}},
    {"keypad 5 without Num Lock", "\x1b[E", {}},
    {"keypad 5 (Linux console)", "\x1b[G", {}},
    {"unknown SS3", "\x1bOZ", {}},
    {"a device attributes report", "\x1b[?1;2c", {}},
    {"a mouse report", "\x1b[<0;10;5M", {}},
    {"Alt+x", "\x1bx", {}},
    {"Alt+1", "\x1b" "1", {}},
    {"Alt+Enter", "\x1b\r", {}},
    {"Alt+Up (xterm)", "\x1b[1;3A", {}},
    {"Alt+Up (rxvt, PuTTY: an extra ESC)", "\x1b\x1b[A", {}},
    {"Alt+F1 (an extra ESC)", "\x1b\x1bOP", {}},
};
// Every sequence in KeyCases is tried under each of these types, including sequences that the
// type's own terminfo entry does not list. A type without an entry here is a failure, not a skip.
const char* const KeyTerms[] = {"xterm", "xterm-256color", "tmux-256color", "screen", "linux", "vt100"};

TEST_F(TerminalConsoleTest, KeySequencesOfEveryTerminalArriveAsPcKeyBytes) {
    for (const char* term : KeyTerms) {
        SCOPED_TRACE(term);
        if (!terminfoHas(term)) {
            ADD_FAILURE() << "no terminfo entry for " << term;
            continue;
        }
        PtyChild child({.term = term}, [](PtyChild& self) { return keyLoop(self, [](TerminalConsole&) {}); });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForReport("ready")) << child.reports();
        // Read after "ready", when begin has already set the modes for the running program.
        termios running{};
        ASSERT_TRUE(child.modes(running));
        EXPECT_FALSE(running.c_iflag & (IXON | IXOFF)) << "output flow control off while the program runs";

        // Each sequence is followed at once by "!" (33): whatever the
        // sequence gave must come before it, and nothing may be left
        // waiting for more.
        std::string expected = "ready\n";
        // Counts report lines, not keys; the 1 stands for the "ready" line already received.
        size_t lines = 1;
        for (const KeyCase& c : KeyCases) {
            SCOPED_TRACE(c.name);
            child.send(c.sent + "!");
            for (int byte : c.bytes) expected += std::to_string(byte) + "\n";
            expected += "33\n";
            // Up adds three lines (0, 72 and 33) and Ctrl-A one (33). Waiting for the count after
            // each case makes a lost byte stop the test under that case's name. The count cannot
            // tell a wrong byte from a right one, so the values are compared in one go at the end.
            lines += c.bytes.size() + 1;
            ASSERT_TRUE(child.waitForReportCount(lines)) << child.reports();
        }
        // A lone Esc is Esc once nothing has followed it; a key after that
        // is a key of its own.
        child.send("\x1b");
        // The wait must come before "x" is sent. Sent together, the two bytes would be Alt+x,
        // which the table above expects to give no key, and neither 27 nor 120 would arrive.
        ASSERT_TRUE(child.waitForReportCount(++lines));
        child.send("x");
        ASSERT_TRUE(child.waitForReportCount(++lines));
        expected += "27\n120\n";
        child.send("q");
        expected += "113\n";
        auto status = child.waitExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        EXPECT_EQ(child.reports(), expected);
    }
}

TEST_F(TerminalConsoleTest, RefusesToStartWithoutATerminal) {
    struct Case {
        const char* name;
        // A value of -1 leaves both descriptors on the terminal, for the cases in which the
        // terminal type is the reason for the refusal.
        int redirected;  // the descriptor put on /dev/null
        const char* term;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"standard input not a terminal", STDIN_FILENO, "xterm-256color",
         "morvale: standard input and output must be a terminal"},
        {"standard output not a terminal", STDOUT_FILENO, "xterm-256color",
         "morvale: standard input and output must be a terminal"},
        {"unknown terminal type", -1, "morvale-no-such-terminal",
         "morvale: cannot use terminal type \"morvale-no-such-terminal\""},
        {"a type that cannot position the cursor", -1, "dumb",
         "morvale: terminal type \"dumb\" cannot position the cursor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int redirected = c.redirected;
        PtyChild child({.term = c.term}, [redirected](PtyChild& self) {
            if (redirected >= 0) {
                // Done in the child before the console is touched, so both usable and begin meet
                // the replaced descriptor. The reports still reach the parent with standard output
                // on /dev/null, as they do not travel through it.
                int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, redirected);
            }
            // The check made before the switch is touched refuses what begin refuses.
            std::string checked;
            // On refusal the message stays in checked. On success the word replaces it, so a check
            // that wrongly passes shows up as a different second line in the reports.
            if (TerminalConsole::usable(checked)) checked = "usable";
            TerminalConsole console;
            std::string error;
            bool started = console.begin(error);
            self.report(started ? "started" : error);
            self.report(checked);
            console.end();  // harmless after a failed start
            console.end();
            // The status is turned round here: 0 means that begin refused, and 1 that it started
            // although it should not have.
            return started ? 1 : 0;
        });
        ASSERT_TRUE(child.started());
        auto status = child.waitExit();
        ASSERT_TRUE(status);
        EXPECT_EQ(child.reports(), c.error + "\n" + c.error + "\n");
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        // Holds for the two calls of end as well: after a failed start they must not send the
        // sequence that leaves the alternate screen, which this terminal never entered.
        EXPECT_EQ(child.output().find("\x1b"), std::string::npos) << "nothing was sent to the terminal";
    }
}

// Needs neither a child nor a terminfo entry because begin is never called. Writing and flushing
// then touch just the buffer, which starts at row 1, column 1; the 13 passed to textAt is the
// length of the text written.
TEST(TerminalConsoleLifetime, EndIsSafeBeforeBeginAndTwice) {
    TerminalConsole console;
    console.end();
    console.writeText("buffered only");
    console.flush();
    console.end();
    EXPECT_EQ(console.textAt(1, 1, 13), "buffered only");
}

TEST_F(TerminalConsoleTest, TerminationSignalsEndTheLoopAndGiveTheTerminalBack) {
    struct Case {
        const char* name;
        int signal;     // sent to the process, or 0
        std::string typed;  // typed at the terminal instead
        // The shell's convention for a program ended by a signal: 15 for SIGTERM gives 143, and 2
        // for SIGINT gives 130, whether it was sent to the process or typed as Ctrl-C.
        int status;
    };
    const std::vector<Case> cases = {
        {"SIGTERM", SIGTERM, "", 128 + SIGTERM},
        {"SIGHUP", SIGHUP, "", 128 + SIGHUP},
        {"SIGINT", SIGINT, "", 128 + SIGINT},
        {"SIGQUIT", SIGQUIT, "", 128 + SIGQUIT},
        {"Ctrl-C at the terminal", 0, "\x03", 128 + SIGINT},
        {"Ctrl-\\ at the terminal", 0, "\x1c", 128 + SIGQUIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyChild child({}, [](PtyChild& self) {
            return keyLoop(self, [](TerminalConsole& console) { console.setCursorShape(CursorUnderline); });
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForReport("ready"));
        // The style must have reached the terminal before the signal is sent, otherwise there
        // would be nothing to give back and the check of the cursor style would prove little.
        ASSERT_TRUE(child.waitForOutput("\x1b[3 q")) << "underline cursor style";
        // From here on the output is what the exit sends, so the restore sequences found below
        // cannot stem from the start.
        child.mark();
        if (c.signal) child.signal(c.signal);
        // The signal cases have an empty string here and type nothing; the typed cases have signal
        // 0 and skip the line above.
        child.send(c.typed);
        auto status = child.waitExit();
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by the signal, not through the exit path";
        EXPECT_EQ(WEXITSTATUS(*status), c.status);
        std::string restore = child.sinceMark();
        EXPECT_NE(restore.find(RestoreScreen), std::string::npos) << restore;
        EXPECT_TRUE(cursorLeftVisible(child.output()));
        EXPECT_TRUE(cursorStyleGivenBack(restore)) << restore;
    }
}

TEST_F(TerminalConsoleTest, CrashSignalsRestoreTheTerminalAndStillKillTheProcess) {
    struct Case {
        const char* name;
        int signal;
        bool underline;  // the underline cursor style was in use
    };
    const std::vector<Case> cases = {
        {"SIGSEGV", SIGSEGV, false},
        {"SIGABRT with the underline cursor", SIGABRT, true},
        {"SIGFPE", SIGFPE, false},
        {"SIGBUS with the underline cursor", SIGBUS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Case job = c;
        PtyChild child({}, [job](PtyChild& self) {
            TerminalConsole console;
            std::string error;
            if (!console.begin(error)) return 2;
            // Either choice leaves something to undo: a changed cursor style or a hidden cursor.
            console.setCursorShape(job.underline ? CursorUnderline : CursorHidden);
            console.writeText("drawn");
            // Sends the text before the crash. The parent looks for "drawn" and takes what follows
            // it as the work of the crash handling, so the text has to be out by then.
            console.flush();
            self.report("ready");
            if (job.signal == SIGABRT) std::abort();
            ::raise(job.signal);
            return 3;  // not reached: the signal's own action ends the process
        });
        ASSERT_TRUE(child.started());
        auto status = child.waitExit();
        ASSERT_TRUE(status);
        if (SanitizerOwnsFaults) {
            // The earlier action is the sanitizer's: it reports and exits.
            EXPECT_TRUE(WIFSIGNALED(*status) || (WIFEXITED(*status) && WEXITSTATUS(*status) != 0));
        } else {
            // Restoring the terminal must not swallow the signal. The parent, like a shell, has to
            // see a death by that same signal and not an ordinary exit.
            EXPECT_TRUE(WIFSIGNALED(*status));
            EXPECT_EQ(WTERMSIG(*status), c.signal);
        }
        // Cutting the output at "drawn" leaves out the start-up sequences, so the matches below
        // come from after the crash.
        size_t drawn = child.output().find("drawn");
        ASSERT_NE(drawn, std::string::npos);
        std::string after = child.output().substr(drawn);
        EXPECT_NE(after.find(RestoreScreen), std::string::npos) << after;
        EXPECT_TRUE(cursorLeftVisible(after)) << after;
        EXPECT_TRUE(cursorStyleGivenBack(after)) << after;
        termios now{};
        // Terminal modes belong to the terminal and outlive the process. They can still be read
        // after the child has died, and a shell would inherit whatever was left in them.
        ASSERT_TRUE(child.modes(now));
        EXPECT_TRUE(now.c_lflag & ECHO) << "echo back on";
        EXPECT_TRUE(now.c_lflag & ICANON) << "line input back on";
    }
}

// Text written to the terminal from outside (a wall message) goes when the
// user asks for the screen again (Ctrl-L) and when the program clears its
// screen for a full draw: the terminal itself is cleared, and the screen
// drawn again from the buffer.
TEST_F(TerminalConsoleTest, CtrlLAndAFullDrawClearTheTerminalOfOutsideText) {
    struct Case {
        const char* name;
        std::string typed;
    };
    const std::vector<Case> cases = {
        {"Ctrl-L", "\x0c"},
        {"a full draw", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyChild child({}, [](PtyChild& self) {
            TerminalConsole console;
            std::string error;
            if (!console.begin(error)) return 2;
            console.setCursorShape(CursorHidden);
            console.setTextPosition(3, 10);
            console.writeText("MENU");
            while (true) {
                // Reported before each readKey, so the number of lines is the number of keys
                // handled plus one. A key that readKey deals with itself adds no line.
                self.report("waiting");
                const uint8_t key = console.readKey();
                if (key == 'q') break;
                // Goes straight to the descriptor, past the console's buffer. The console does not
                // know that these cells changed, so an update that sends just the differences
                // would leave the text standing.
                if (key == 'w') writeAll(STDOUT_FILENO, "\x1b[12;5HOUTSIDE");
                if (key == 'c') {
                    console.clearScreen();
                    console.setTextPosition(3, 10);
                    console.writeText("MENU");
                }
            }
            console.end();
            return 0;
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForOutput("MENU"));
        child.send("w");
        ASSERT_TRUE(child.waitForOutput("OUTSIDE"));
        // The second "waiting" shows that the child has finished with "w" and is back at readKey
        // before the mark is set.
        ASSERT_TRUE(child.waitForReportCount(2));
        child.mark();
        child.send(c.typed);
        ASSERT_TRUE(child.waitForOutput("MENU")) << child.sinceMark();
        const std::string redraw = child.sinceMark();
        EXPECT_NE(redraw.find("\x1b[H\x1b[2J"), std::string::npos) << "the terminal is cleared: " << redraw;
        EXPECT_LT(redraw.find("\x1b[2J"), redraw.find("MENU")) << redraw;
        child.send("q");
        auto status = child.waitExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        // Ctrl-L redraws inside readKey without returning, so there are two lines: the first and
        // the one after "w". The "c" does return and makes a third. The final "q" leaves the loop
        // before another report.
        EXPECT_EQ(child.reports(), "waiting\nwaiting\n" + std::string(c.typed == "c" ? "waiting\n" : ""))
            << "Ctrl-L is no key of the program";
    }
}

// A menu like the Main Menu: moving the selection rewrites two entries.
void drawMenu(TerminalConsole& console, int selected) {
    const char* entries[] = {"System Configuration", "Trunk Port Assignment", "Port Configuration",
                             "VLAN Mapping",         "Static MAC Address",    "Factory Reset"};
    for (int i = 0; i < 6; ++i) {
        // Writes all six entries on each call, on rows 5 to 10 from column 25, and leaves it to
        // the console to find which cells differ. The tests of short updates depend on this: the
        // caller does nothing to keep the output small.
        console.setTextColor(i == selected ? 0 : 7);
        console.setBackColor(i == selected ? 7 : 0);
        console.setTextPosition(5 + i, 25);
        console.writeText(entries[i]);
    }
}

TEST_F(TerminalConsoleTest, AMoveOfTheSelectionSendsOnlyTheChangedCells) {
    PtyChild child({}, [](PtyChild& self) {
        TerminalConsole console;
        std::string error;
        if (!console.begin(error)) return 2;
        console.setCursorShape(CursorHidden);
        // A full screen of text first, so a whole repaint would be obvious.
        for (int row = 1; row <= 24; ++row) {
            console.setTextPosition(row, 1);
            // Neighbouring rows get different letters, "b" on row 1 up to "y" on row 24. They fill
            // 79 columns each, and drawMenu then writes over part of them.
            console.writeText(std::string(79, static_cast<char>('a' + row % 26)));
        }
        drawMenu(console, 0);
        int selected = 0;
        while (true) {
            self.report("waiting");
            uint8_t key = console.readKey();
            if (key == 'q') break;
            // Any key but "q" moves the selection down by one. The test sends a single Tab, from
            // entry 0 to entry 1.
            drawMenu(console, ++selected);
        }
        console.end();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReportCount(1));
    ASSERT_TRUE(child.waitForOutput("Factory Reset"));
    child.drain();  // the rest of the first screen
    // 24 rows of 79 characters are 1896, so more than 1900 bytes means the full text plus some
    // control sequences.
    EXPECT_GT(child.output().size(), 1900u) << "the first screen is drawn whole";
    child.mark();
    child.send("\t");
    ASSERT_TRUE(child.waitForOutput("Trunk Port Assignment"));
    child.drain();
    std::string move = child.sinceMark();
    EXPECT_NE(move.find("System Configuration"), std::string::npos);
    // The terminal is in the normal colours after every update: the entry
    // now in them goes out without a colour change, the selected one with
    // black on light grey.
    EXPECT_NE(move.find("\x1b[5;25HSystem Configuration"), std::string::npos) << move;
    EXPECT_NE(move.find("\x1b[6;25H\x1b[30m\x1b[47mTrunk Port Assignment"), std::string::npos) << move;
    // The two entries take 20 + 21 = 41 characters. The rest is room for cursor moves and colours,
    // and far too little for a repaint of the screen.
    EXPECT_LT(move.size(), 160u) << move;
    EXPECT_EQ(move.find("Port Configuration"), std::string::npos) << "unchanged entries are not sent";

    child.mark();
    child.send("q");
    ASSERT_TRUE(child.waitExit());
}

// A screen like the Main Menu: a title bar in its own colours, a frame of
// line characters, the entries, a key line. Moving the selection down and
// back up, every move (one entry back to normal text, the next one into the
// selection's colours) goes out in at most 70 bytes, whatever the terminal
// type, and each sends both entries.
TEST_F(TerminalConsoleTest, EveryMoveOfTheSelectionSendsAtMost70Bytes) {
    const char* const terms[] = {"xterm-256color", "xterm",  "screen",       "tmux-256color",
                                 "linux",          "putty",  "rxvt-unicode", "vt100"};
    const char* const entries[] = {"System Configuration", "Trunk Port Assignment", "Port Configuration",
                                   "VLAN Mapping",         "Static MAC Address",    "Factory Reset"};
    for (const char* term : terms) {
        SCOPED_TRACE(term);
        if (!terminfoHas(term)) {
            // The other types are optional and are passed over silently when the machine has no
            // entry for them.
            if (std::string(term) == "xterm-256color") ADD_FAILURE() << "no terminfo entry for " << term;
            continue;
        }
        PtyChild child({.term = term}, [](PtyChild& self) {
            TerminalConsole console;
            std::string error;
            if (!console.begin(error)) return 2;
            console.setCursorShape(CursorHidden);
            console.clearScreen();
            console.setTextColor(15);
            console.setBackColor(1);
            console.setTextPosition(1, 1);
            // 20 blanks, 48 characters of title and 12 blanks fill the 80 columns, so the bar's
            // colours span the whole row.
            console.writeText(std::string(20, ' ') + "Ostrel NXS-0824 Fast Ethernet Switch - Main Menu" +
                              std::string(12, ' '));
            console.setTextColor(7);
            console.setBackColor(0);
            console.setTextPosition(3, 20);
            // A corner, 38 line characters and a corner cover columns 20 to 59, which is why the
            // sides below are drawn at 20 and 59. The frame spans rows 3 to 12 and encloses the
            // menu entries.
            console.writeText("\xC9" + std::string(38, '\xCD') + "\xBB");
            for (int row = 4; row <= 11; ++row) {
                console.setTextPosition(row, 20);
                console.writeText("\xBA");
                console.setTextPosition(row, 59);
                console.writeText("\xBA");
            }
            console.setTextPosition(12, 20);
            console.writeText("\xC8" + std::string(38, '\xCD') + "\xBC");
            console.setTextColor(14);
            console.setTextPosition(23, 1);
            console.writeText("Tab/Arrows: move   Enter: select   Esc: exit");
            int selected = 0;
            drawMenu(console, selected);
            while (true) {
                // Flushed before the report, so that each "drawn" the parent counts stands for an
                // update already written.
                console.flush();
                self.report("drawn");
                const uint8_t key = console.readKey();
                if (key == 'q') break;
                // There is no limit check here; the selection stays within 0 to 5 because the
                // parent sends five "d" and then five "u".
                selected += key == 'u' ? -1 : 1;
                drawMenu(console, selected);
            }
            console.end();
            return 0;
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForReportCount(1));
        ASSERT_TRUE(child.waitForOutput("Factory Reset"));
        child.drain();
        size_t reports = 1;
        for (int step = 0; step < 10; ++step) {
            // Steps 0 to 4 go down, from 0 to 1 up to 4 to 5. Steps 5 to 9 come back: step 5 gives
            // from = 10 - 5 = 5 and to = 4, and step 9 goes from 1 to 0.
            const int from = step < 5 ? step : 10 - step, to = step < 5 ? from + 1 : from - 1;
            SCOPED_TRACE(std::string(entries[from]) + " to " + entries[to]);
            child.mark();
            child.send(step < 5 ? "d" : "u");
            ASSERT_TRUE(child.waitForReportCount(++reports));
            ASSERT_TRUE(child.waitForOutput(entries[from])) << child.sinceMark();
            ASSERT_TRUE(child.waitForOutput(entries[to])) << child.sinceMark();
            child.drain(30);  // anything sent after the text
            const std::string move = child.sinceMark();
            EXPECT_NE(move.find(entries[from]), std::string::npos) << move;
            EXPECT_NE(move.find(entries[to]), std::string::npos) << move;
            // The tightest pair is the first, with 41 letters. Two cursor moves such as ESC[5;25H
            // take 14 bytes and two colour changes such as ESC[30m take 10, which makes 65 and
            // leaves 5 for the return to normal colours.
            EXPECT_LE(move.size(), 70u) << move;
        }
        child.send("q");
        auto status = child.waitExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
}

TEST_F(TerminalConsoleTest, ASmallTerminalAsksToBeEnlargedAndTheScreenComesBack) {
    PtyChild child({.rows = 20, .cols = 60}, [](PtyChild& self) {
        return keyLoop(self, [](TerminalConsole& console) {
            // Column 70 lies outside the 60 columns of this terminal, so the text can at first
            // exist only in the buffer.
            console.setTextPosition(3, 70);
            console.writeText("MENU");
        });
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForReport("ready"));
    ASSERT_TRUE(child.waitForOutput("Please enlarge the terminal to 80 x 24 (now 60 x 20).")) << child.output();
    ASSERT_TRUE(child.waitForOutput("Ctrl-C quits.")) << "the notice says how to leave";
    child.send("x");  // not acted on while the screen cannot be seen
    // Gives the child time to read and drop the "x" while the terminal is still too small; after
    // the resize it would count as a key.
    child.drain();
    EXPECT_EQ(child.output().find("MENU"), std::string::npos);

    child.mark();
    // The child writes nothing more, so the text that now appears has to come from the buffer,
    // drawn on account of the size change alone.
    child.resize(30, 100);
    ASSERT_TRUE(child.waitForOutput("MENU")) << child.sinceMark();
    child.mark();
    // One row short of the minimum with the width just sufficient, so the notice must return
    // because of the height.
    child.resize(23, 80);
    ASSERT_TRUE(child.waitForOutput("(now 80 x 23)"));
    child.mark();
    child.resize(24, 80);  // the default size of most terminals is enough
    ASSERT_TRUE(child.waitForOutput("MENU"));
    child.send("q");
    auto status = child.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(child.reports(), "ready\n113\n") << "the key typed while too small was dropped";
}

// At 24 rows the status line is shown in row 24's place while it holds a
// message, and row 24 comes back when it is blanked.
TEST_F(TerminalConsoleTest, AtTwentyFourRowsTheStatusLineTakesRow24WhileItHoldsText) {
    PtyChild child({.rows = 24, .cols = 80}, [](PtyChild& self) {
        TerminalConsole console;
        std::string error;
        if (!console.begin(error)) return 2;
        console.setCursorShape(CursorHidden);
        console.setTextPosition(24, 50);
        console.writeText("APPLY");
        self.report("ready");
        while (true) {
            uint8_t key = console.readKey();
            if (key == 'q') break;
            // Each key except "q" writes to row 25: "s" puts a message there, any other key blanks
            // it.
            console.setTextPosition(25, 1);
            if (key == 's') {
                console.setTextColor(16);
                console.setBackColor(7);
                console.writeText("MESSAGE");
            } else {
                console.setTextColor(7);
                console.setBackColor(0);
                // 74 blanks in normal colours from column 1 cover the seven letters of the message
                // and count as an empty status line.
                console.writeText(std::string(74, ' '));
            }
            console.flush();
        }
        console.end();
        return 0;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForOutput("APPLY")) << child.output();
    // 24 rows are enough for the screen, even though it has a 25th row in the buffer, so no notice
    // may appear.
    EXPECT_EQ(child.output().find("enlarge"), std::string::npos);
    // Row 25 is outside the terminal: what reaches it is shown on row 24.
    child.mark();
    child.send("s");
    ASSERT_TRUE(child.waitForOutput("MESSAGE"));
    // Set after the message has arrived, so that the "APPLY" awaited next is a new drawing of row
    // 24 and not the first one.
    child.mark();
    child.send("c");
    ASSERT_TRUE(child.waitForOutput("APPLY")) << "row 24 drawn again once the status line is blank";
    child.send("q");
    auto status = child.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace morvale::testing
