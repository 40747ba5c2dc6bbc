#include "platform/TerminalConsole.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include "platform/Files.h"
#include "platform/KeyCodes.h"
#include "platform/KeyDecoder.h"
#include "platform/Printable.h"
#include "platform/Termination.h"

// curses.h and term.h define macros that clash with ordinary names.
#undef columns
#undef lines
#undef hangup

namespace morvale {

namespace {

constexpr int KeyWaitMs = 30;      // a wait for a key before the terminal is set up
constexpr int EscapeDelayMs = 50;  // an ESC with nothing after it for this long is the Esc key
constexpr size_t CellCount = ConsoleRows * ConsoleColumns;
constexpr int MinimumRows = ConsoleRows - 1;  // at 24 rows the status line shows over row 24

// Set by the SIGWINCH and SIGTSTP handlers (a handler can reach nothing
// else); the key wait sleeps until one of them, a termination signal or
// input arrives, and then redraws or suspends in the program's own flow.
volatile std::sig_atomic_t resizeSeen = 0;
volatile std::sig_atomic_t suspendSeen = 0;
extern "C" void onResize(int) { resizeSeen = 1; }
extern "C" void onSuspend(int) { suspendSeen = 1; }

// PC palette order (black, blue, green, cyan, red, magenta, brown, light
// grey) in curses' colour numbers.
constexpr short PcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A terminal string capability, or empty when the terminal has none.
std::string capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

// A cell's place in the lists of changed cells.
size_t cellIndex(int row, int col) { return static_cast<size_t>((row - 1) * ConsoleColumns + (col - 1)); }

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr) return false;
    std::string name;
    for (const char* p = codeset; *p; ++p)
        if (*p != '-' && *p != '_') name += static_cast<char>(*p | 0x20);
    return name == "utf8";
}

// The terminal type as a message names it; every message about TERM's
// value takes it from here.
std::string namedTerminalType(const char* term) {
    std::string named = "\"";
    named.append(printable(term)).append("\"");
    return named;
}

}  // namespace

struct TerminalConsole::Impl {
    enum class Palette { Sixteen, Eight, None };

    SCREEN* screen = nullptr;
    bool active = false;
    bool utf8 = true;
    bool tooSmall = false;
    bool shortView = false;        // the terminal has 24 rows
    bool statusOverRow24 = false;  // in the short view, row 25 is the one shown last
    Palette palette = Palette::None;
    std::array<short, 16 * 8> pairs{};  // (bg, fg) -> colour pair, 0 until first use
    short nextPair = 1;

    std::array<bool, CellCount> dirty{};
    size_t dirtyCount = 0;
    bool cursorDirty = true;
    int shownVisibility = -1;  // what curs_set last set; -1 before the first flush
    bool styleSent = false;    // the underline style went out (Ss)
    std::string styleOn;       // blinking underline, where the terminal can set a style
    std::string styleDefault;  // the terminal's default style (the user's), likewise

    KeyDecoder decoder;
    std::chrono::steady_clock::time_point escapeDeadline{};
    struct sigaction previousResize {
    }, previousSuspend{};
    bool suspendHandled = false;  // Ctrl-Z was not ignored when the program started

    void markAll() {
        dirty.fill(true);
        dirtyCount = CellCount;
        cursorDirty = true;
    }

    void markRow(int row) {
        for (int col = 1; col <= ConsoleColumns; ++col) {
            bool& d = dirty[cellIndex(row, col)];
            if (!d) {
                d = true;
                ++dirtyCount;
            }
        }
    }

    // The terminal row (0-based) that shows buffer row `row`, or -1 when it
    // is not in view.
    int viewRow(int row) const {
        if (!shortView || row < MinimumRows) return row - 1;
        const bool shown = (row == ConsoleRows) == statusOverRow24;
        return shown ? MinimumRows - 1 : -1;
    }

    // The colour pair and attributes of a cell on this terminal.
    void look(const Cell& cell, attr_t& attrs, short& pair) {
        attrs = cell.blink ? A_BLINK : A_NORMAL;
        pair = 0;
        const unsigned fg = cell.fg & 15u, bg = cell.bg & 7u;
        if (palette != Palette::None) {
            const unsigned key = bg * 16 + (palette == Palette::Sixteen ? fg : (fg & 7));
            // Light grey on black, the normal text, is colour pair 0 (white
            // on black while default colours are not in use): every update
            // ends with the terminal in pair 0, so normal text written after
            // an update, and blanks cleared in it, need no colour change.
            if (key == 7) {
                if (palette == Palette::Eight && fg >= 8) attrs |= A_BOLD;
                return;
            }
            if (pairs[key] == 0 && nextPair < COLOR_PAIRS) {
                short front = PcToCurses[fg & 7];
                if (palette == Palette::Sixteen && fg >= 8) front = static_cast<short>(front + 8);
                if (init_pair(nextPair, front, PcToCurses[bg]) == OK) pairs[key] = nextPair++;
            }
            if (pairs[key] != 0) {
                pair = pairs[key];
                if (palette == Palette::Eight && fg >= 8) attrs |= A_BOLD;
                return;
            }
        }
        // No colour (or no pair left): light backgrounds as reverse video.
        if (bg != 0) attrs |= A_REVERSE;
        if (fg >= 8) attrs |= A_BOLD;
    }

    void put(int viewRow, int col, const Cell& cell) {
        wchar_t text[2] = {utf8 ? static_cast<wchar_t>(cp437ToUnicode(cell.ch))
                                : static_cast<wchar_t>(static_cast<unsigned char>(cp437AsciiForm(cell.ch))),
                           0};
        attr_t attrs;
        short pair;
        look(cell, attrs, pair);
        cchar_t shown;
        setcchar(&shown, text, attrs, pair, nullptr);
        // The bottom-right cell reports ERR (no room to advance) but is written.
        mvwadd_wch(stdscr, viewRow, col - 1, &shown);
    }

    // Looks at the terminal's size after a resize or a resume: a request to
    // enlarge it while it is smaller than 80 x 24, else a redraw from the buffer.
    void checkSize() {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
            (size.ws_row != LINES || size.ws_col != COLS))
            resize_term(size.ws_row, size.ws_col);
        int height = 0, width = 0;
        getmaxyx(stdscr, height, width);
        werase(stdscr);
        clearok(curscr, TRUE);
        if (height < MinimumRows || width < ConsoleColumns) {
            tooSmall = true;
            // Keys are not acted on while the screen cannot be seen, so the
            // notice says how to leave.
            std::string request = "Please enlarge the terminal to 80 x 24 (now " + std::to_string(width) + " x " +
                                  std::to_string(height) + ").";
            const std::string quits = "Ctrl-C quits.";
            if (height > 1) {
                mvwaddnstr(stdscr, 0, 0, request.c_str(), width);
                mvwaddnstr(stdscr, 1, 0, quits.c_str(), width);
            } else {
                request = quits + " " + request;
                mvwaddnstr(stdscr, 0, 0, request.c_str(), width);
            }
            wnoutrefresh(stdscr);
            doupdate();
            return;
        }
        tooSmall = false;
        shortView = height < ConsoleRows;
        markAll();
    }

    // What woke a wait for input (else a signal, a resize or the timeout).
    struct Wake {
        bool input = false;   // bytes to read
        bool hangup = false;  // the terminal has gone away
    };

    // Sleeps until input, a signal or a resize, or at most `timeoutMs`
    // (-1: no limit). The signals stay held while the flags are looked at,
    // and ppoll lets them in only while it sleeps, so none can arrive
    // unnoticed between the look and the sleep.
    Wake waitForInput(int timeoutMs) {
        sigset_t held, previous;
        sigemptyset(&held);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP}) sigaddset(&held, signal);
        sigprocmask(SIG_BLOCK, &held, &previous);
        Wake wake;
        if (!resizeSeen && !suspendSeen && TerminationSignals::pending() == 0) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
            int ready = ppoll(&in, 1, timeoutMs < 0 ? nullptr : &limit, &previous);
            if (ready > 0) {
                wake.input = (in.revents & POLLIN) != 0;
                wake.hangup = !wake.input && (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            }
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        return wake;
    }

    // The user's own cursor style, once the program's may have shown: sent
    // after curses' normal cursor, which may itself change the style.
    void giveBackStyle() {
        if (shownVisibility != -1 || styleSent) writeAll(STDOUT_FILENO, styleDefault);
        styleSent = false;
    }

    // Ctrl-Z: the terminal is given back as on the way out, the process
    // stops, and once it continues the program's modes, screen and cursor
    // come back. Done here rather than in the handler, so it never falls in
    // the middle of an EEPROM operation or of output to the terminal.
    void suspend() {
        suspendSeen = 0;
        endwin();
        giveBackStyle();
        struct sigaction ours {};
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        sigaction(SIGTSTP, &standard, &ours);
        raise(SIGTSTP);  // stops here until the shell continues the process
        sigaction(SIGTSTP, &ours, nullptr);
        def_shell_mode();  // modes the user set meanwhile are the ones to give back
        checkSize();       // the next update puts curses' modes and screen back
    }
};

TerminalConsole::TerminalConsole() : impl_(new Impl) {}

TerminalConsole::~TerminalConsole() {
    end();
    delete impl_;
}

bool TerminalConsole::usable(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "morvale: standard input and output must be a terminal";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "morvale: TERM is not set, so the terminal cannot be used";
        return false;
    }
    // The type's description, read and put away again: curses reads it anew
    // when it starts. Nothing is sent to the terminal.
    TERMINAL* const previous = cur_term;
    int found = 0;
    if (setupterm(term, STDOUT_FILENO, &found) != OK) {
        if (cur_term != previous) del_curterm(cur_term);
        set_curterm(previous);
        error = "morvale: cannot use terminal type " + namedTerminalType(term);
        return false;
    }
    const bool positions = !capability("cup").empty();
    del_curterm(cur_term);
    set_curterm(previous);
    if (!positions) {
        error = "morvale: terminal type " + namedTerminalType(term) + " cannot position the cursor";
        return false;
    }
    return true;
}

bool TerminalConsole::begin(std::string& error) {
    if (impl_->active) return true;
    if (!usable(error)) return false;
    const char* term = std::getenv("TERM");
    termios shellModes{};
    tcgetattr(STDOUT_FILENO, &shellModes);
    // Resizes and Ctrl-Z only set a flag for the key wait, which then
    // redraws or suspends in the program's own flow. Installed before curses
    // starts, so that curses leaves both signals alone: its own handlers do
    // their work inside the handler, and it would ignore Ctrl-Z during every
    // screen update. A Ctrl-Z ignored by whoever started the program stays
    // ignored.
    sigaction(SIGWINCH, nullptr, &impl_->previousResize);
    sigaction(SIGTSTP, nullptr, &impl_->previousSuspend);
    impl_->suspendHandled = impl_->previousSuspend.sa_handler != SIG_IGN;
    resizeSeen = 0;
    suspendSeen = 0;
    {
        struct sigaction flag {};
        sigemptyset(&flag.sa_mask);
        flag.sa_flags = 0;
        flag.sa_handler = onResize;
        sigaction(SIGWINCH, &flag, nullptr);
        flag.sa_handler = onSuspend;
        if (impl_->suspendHandled) sigaction(SIGTSTP, &flag, nullptr);
    }
    auto giveSignalsBack = [this] {
        sigaction(SIGWINCH, &impl_->previousResize, nullptr);
        if (impl_->suspendHandled) sigaction(SIGTSTP, &impl_->previousSuspend, nullptr);
    };
    std::fflush(stdout);
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        giveSignalsBack();
        error = "morvale: cannot use terminal type " + namedTerminalType(term);
        return false;
    }
    set_term(screen);
    if (capability("cup").empty()) {
        endwin();
        delscreen(screen);
        giveSignalsBack();
        error = "morvale: terminal type " + namedTerminalType(term) + " cannot position the cursor";
        return false;
    }
    impl_->screen = screen;

    cbreak();  // Ctrl-C, Ctrl-Z and Ctrl-\ keep their signals
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    typeahead(-1);  // an update never waits for pending keys
    // Keys are read and decoded here, not by curses (no keypad mode), and
    // without output flow control: Ctrl-S and Ctrl-Q are keys like others
    // rather than a frozen display. curses keeps these modes as the
    // program's, across a suspend too.
    termios programModes{};
    if (tcgetattr(STDOUT_FILENO, &programModes) == 0) {
        programModes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        tcsetattr(STDOUT_FILENO, TCSANOW, &programModes);
        def_prog_mode();
    }

    impl_->utf8 = localeIsUtf8();
    if (has_colors() && start_color() == OK && COLORS >= 8) {
        impl_->palette = COLORS >= 16 ? Impl::Palette::Sixteen : Impl::Palette::Eight;
    } else {
        impl_->palette = Impl::Palette::None;
    }
    impl_->pairs.fill(0);
    impl_->nextPair = 1;
    {
        // Areas outside the 80 x 25 screen and erased rows: light grey on black.
        attr_t attrs;
        short pair;
        impl_->look(Cell{}, attrs, pair);
        wchar_t blank[2] = {L' ', 0};
        cchar_t background;
        setcchar(&background, blank, attrs, pair, nullptr);
        wbkgrndset(stdscr, &background);
    }

    // The underline cursor style, where the terminal can set one; the DOS
    // cursor blinks, so the blinking underline. On the way out the style
    // goes back to the terminal's default (style 0: the user's own), not to
    // the description's "reset" string, which names one fixed style.
    std::string setStyle = capability("Ss");
    impl_->styleOn = setStyle.empty() ? std::string() : std::string(tiparm(setStyle.c_str(), 3));
    impl_->styleDefault = setStyle.empty() ? std::string() : std::string(tiparm(setStyle.c_str(), 0));
    impl_->styleSent = false;
    impl_->shownVisibility = -1;
    impl_->decoder = KeyDecoder{};
    keys_.clear();

    // ncurses put in its own SIGINT/SIGTERM handlers; ours end the loop cleanly.
    TerminationSignals::install();
    // A crash puts the normal cursor back and then the default style: the
    // normal-cursor string may itself change the style (xterm's stops the
    // blinking).
    std::string reset = capability("sgr0") + capability("cnorm") + capability("rmcup") + impl_->styleDefault;
    TerminalRescue::arm(STDOUT_FILENO, reset, shellModes);

    impl_->active = true;
    impl_->checkSize();  // the cells go out at the first flush, once the cursor shape is known
    return true;
}

void TerminalConsole::end() {
    Impl& t = *impl_;
    if (!t.active) return;
    t.active = false;
    sigaction(SIGWINCH, &t.previousResize, nullptr);
    if (t.suspendHandled) sigaction(SIGTSTP, &t.previousSuspend, nullptr);
    curs_set(1);
    endwin();
    t.giveBackStyle();
    TerminalRescue::disarm();
    delscreen(t.screen);
    t.screen = nullptr;
}

void TerminalConsole::clearScreen() { BufferConsole::clearScreen(); }

void TerminalConsole::setCursorShape(uint16_t shape) {
    BufferConsole::setCursorShape(shape);
    impl_->cursorDirty = true;
}

void TerminalConsole::cellChanged(int row, int col) {
    const size_t index = cellIndex(row, col);
    if (!impl_->dirty[index]) {
        impl_->dirty[index] = true;
        ++impl_->dirtyCount;
    }
}

void TerminalConsole::screenCleared() {
    if (impl_->active && !impl_->tooSmall) {
        werase(stdscr);
        // The terminal itself is cleared at the next update, not only the
        // cells curses believes changed: text written to the terminal from
        // outside goes with the rest.
        clearok(curscr, TRUE);
    }
    impl_->markAll();
}

void TerminalConsole::flush() {
    Impl& t = *impl_;
    if (!t.active || t.tooSmall) return;
    if (t.shortView) {
        // Row 25 takes row 24's place while it holds anything but blanks.
        bool statusUp = false;
        for (int col = 1; col <= ConsoleColumns && !statusUp; ++col) {
            const Cell& c = cell(ConsoleRows, col);
            statusUp = c.ch != ' ' || c.bg != 0;
        }
        if (statusUp != t.statusOverRow24) {
            t.statusOverRow24 = statusUp;
            t.markRow(MinimumRows);
            t.markRow(ConsoleRows);
        }
    }
    int row = t.viewRow(cursorRow()) < 0 ? MinimumRows - 1 : t.viewRow(cursorRow());
    int col = cursorCol() - 1;
    int shownRow = 0, shownCol = 0;
    getyx(stdscr, shownRow, shownCol);
    if (t.dirtyCount == 0 && !t.cursorDirty && shownRow == row && shownCol == col) return;

    if (t.dirtyCount > 0) {
        for (int r = 1; r <= ConsoleRows; ++r) {
            for (int c = 1; c <= ConsoleColumns; ++c) {
                bool& changed = t.dirty[cellIndex(r, c)];
                if (!changed) continue;
                changed = false;
                if (int shown = t.viewRow(r); shown >= 0) t.put(shown, c, cell(r, c));
            }
        }
        t.dirtyCount = 0;
    }
    bool visible = (cursorShape() & CursorHidden) == 0;
    // Hide before drawing, show after, so the cursor never flickers across.
    if (!visible && t.shownVisibility != 0) {
        curs_set(0);
        t.shownVisibility = 0;
    }
    wmove(stdscr, row, col);
    wnoutrefresh(stdscr);
    doupdate();
    if (visible) {
        if (t.shownVisibility != 1) {
            curs_set(1);
            t.shownVisibility = 1;
        }
        if (!t.styleSent && !t.styleOn.empty()) {
            writeAll(STDOUT_FILENO, t.styleOn);
            t.styleSent = true;
        }
    }
    t.cursorDirty = false;
}

bool TerminalConsole::keyAvailable() {
    if (!keys_.empty()) return true;
    TerminationSignals::checkpoint();
    Impl& t = *impl_;
    if (!t.active) {
        std::this_thread::sleep_for(std::chrono::milliseconds(KeyWaitMs));
        return false;
    }
    flush();

    using Clock = std::chrono::steady_clock;
    int timeoutMs = -1;  // idle: asleep until something happens
    if (t.decoder.pending()) {
        // Rounded up, so the wait never ends just short of the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(t.escapeDeadline - Clock::now()).count();
        timeoutMs = static_cast<int>(std::max<long long>(left, 0));
    }
    const Impl::Wake wake = t.waitForInput(timeoutMs);
    TerminationSignals::checkpoint();
    if (suspendSeen) {
        t.suspend();
        flush();
    }
    if (resizeSeen) {
        resizeSeen = 0;
        t.checkSize();  // the new size: a notice, or everything drawn again
        flush();
    }
    if (wake.hangup) throw ProgramExit{128 + SIGHUP, false};

    bool redraw = false;
    auto take = [&](PcKey key) {
        if (key.count == 1 && key.bytes[0] == Key::Redraw) {
            redraw = true;
            return;
        }
        // Keys typed while the screen cannot be seen are dropped, not acted on blindly.
        if (t.tooSmall) return;
        for (int i = 0; i < key.count; ++i) keys_.push_back(key.bytes[i]);
    };
    if (wake.input) {
        uint8_t bytes[256];
        ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno == EIO)) throw ProgramExit{128 + SIGHUP, false};
        for (ssize_t i = 0; i < n; ++i) take(t.decoder.feed(bytes[i]));
        // The Esc delay counts from the last byte that came.
        if (n > 0 && t.decoder.pending()) t.escapeDeadline = Clock::now() + std::chrono::milliseconds(EscapeDelayMs);
    } else if (t.decoder.pending() && Clock::now() >= t.escapeDeadline) {
        take(t.decoder.expire());
    }
    if (redraw) {
        // Whatever else is on the terminal (a message written to it from
        // outside) goes; the screen, or the notice to enlarge it, comes back.
        t.checkSize();
        flush();
    }
    return !keys_.empty();
}

uint8_t TerminalConsole::readKey() {
    while (!keyAvailable()) {
    }
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace morvale
