#include "platform/TerminalConsole.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <optional>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// What the terminal is set to write text in: its attributes and colours
// (curses colour numbers; -1 where none is set, the terminal's own).
struct Look {
    bool blink = false, bold = false, reverse = false;
    int fg = -1, bg = -1;
    bool operator==(const Look&) const = default;
};

// The terminal's capabilities the output uses, read from its description.
struct Capabilities {
    std::string cup, cuu, cud, cuf, cub, cuu1, cud1, cuf1, cub1, cr, home, hpa, vpa;
    std::string sgr0, sgr, blink, bold, rev, setaf, setab, setf, setb, smam, rmam;
    bool autoMargin = false, newlineGlitch = false;
    int noColorVideo = 0;  // attributes that do not show together with colours (ncv)

    void read() {
        cup = capability("cup");
        cuu = capability("cuu"), cud = capability("cud"), cuf = capability("cuf"), cub = capability("cub");
        cuu1 = capability("cuu1"), cud1 = capability("cud1"), cuf1 = capability("cuf1"), cub1 = capability("cub1");
        cr = capability("cr"), home = capability("home"), hpa = capability("hpa"), vpa = capability("vpa");
        sgr0 = capability("sgr0"), sgr = capability("sgr");
        blink = capability("blink"), bold = capability("bold"), rev = capability("rev");
        setaf = capability("setaf"), setab = capability("setab"), setf = capability("setf"), setb = capability("setb");
        smam = capability("smam"), rmam = capability("rmam");
        autoMargin = tigetflag("am") > 0;
        newlineGlitch = tigetflag("xenl") > 0;
        noColorVideo = std::max(tigetnum("ncv"), 0);
    }
};

// A capability with its parameters filled in, or empty when it is absent.
std::string withParameters(const std::string& cap, int p1, int p2 = 0) {
    if (cap.empty()) return {};
    const char* value = tiparm(cap.c_str(), p1, p2);
    return value == nullptr ? std::string() : std::string(value);
}

// The bytes a capability string sends: its padding ("$<5>") is a delay.
size_t cost(const std::string& text) {
    size_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            const size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        ++bytes;
    }
    return bytes;
}

// Sends a capability string through the terminfo layer (padding and all)
// into standard output's buffer, which every update flushes.
void send(const std::string& text) {
    if (!text.empty()) tputs(text.c_str(), 1, [](int c) { return std::putchar(c); });
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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
    Capabilities caps;
    std::array<std::string, 256> glyphs;  // what each code page 437 byte is sent as
    std::array<bool, 256> singleWidth{};  // and whether it takes exactly one column

    std::array<bool, CellCount> dirty{};
    size_t dirtyCount = 0;
    bool cursorDirty = true;
    bool clearPending = true;  // the terminal is cleared at the next flush
    bool freshScreen = false;  // cleared since the last flush
    int shownVisibility = -1;  // what curs_set last set; -1 before the first flush
    bool styleSent = false;    // the underline style went out (Ss)
    std::string styleOn;       // blinking underline, where the terminal can set a style
    std::string styleDefault;  // the terminal's default style (the user's), likewise

    // The terminal as the output left it: what each cell of the view
    // (terminal rows 0 to 24, columns 0 to 79) shows, the look text is
    // written in, and the cursor (-1: not known, as after the last column,
    // where terminals differ).
    std::array<Cell, CellCount> shown{};
    Look current;
    bool lookKnown = false;
    int atRow = -1, atCol = -1;
    bool resuming = false;  // back from a suspend, before curses' first update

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
        const bool inView = (row == ConsoleRows) == statusOverRow24;
        return inView ? MinimumRows - 1 : -1;
    }

    Cell& shownAt(int terminalRow, int terminalCol) {
        return shown[static_cast<size_t>(terminalRow * ConsoleColumns + terminalCol)];
    }

    // The look of a cell on this terminal: the 16 colours, or 8 with bold
    // for the bright ones, or without colour light backgrounds as reverse
    // video and bright text as bold.
    Look lookOf(const Cell& cell) const {
        Look look;
        look.blink = cell.blink;
        const unsigned fg = cell.fg & 15u, bg = cell.bg & 7u;
        switch (palette) {
            case Palette::Sixteen:
                look.fg = PcToCurses[fg & 7] + (fg >= 8 ? 8 : 0);
                look.bg = PcToCurses[bg];
                break;
            case Palette::Eight:
                look.fg = PcToCurses[fg & 7];
                look.bg = PcToCurses[bg];
                look.bold = fg >= 8;
                break;
            case Palette::None:
                look.reverse = bg != 0;
                look.bold = fg >= 8;
                break;
        }
        // What the terminal cannot show together with colours is left out.
        if (palette != Palette::None) {
            if (caps.noColorVideo & 4) look.reverse = false;
            if (caps.noColorVideo & 8) look.blink = false;
            if (caps.noColorVideo & 32) look.bold = false;
        }
        return look;
    }

    // Normal text, light grey on black: what curses' colour pair 0 is, and
    // what its updates leave the terminal in.
    Look normalLook() const { return lookOf(Cell{}); }

    // The shorter of a colour's two capabilities (the ANSI one, and the
    // older one with red and blue swapped, which some descriptions make
    // shorter for the first eight colours).
    std::string colour(const std::string& ansi, const std::string& old, int number) const {
        std::string best = withParameters(ansi, number);
        if (number < 8 && !old.empty()) {
            constexpr int Swapped[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            std::string other = withParameters(old, Swapped[number]);
            if (best.empty() || (!other.empty() && cost(other) < cost(best))) best = other;
        }
        return best;
    }

    // Puts the terminal in `to`: attributes that must go off take a reset
    // (which also resets the colours), the rest is added.
    void setLook(const Look& to) {
        if (lookKnown && current == to) return;
        Look now = current;
        // Not known (as at the start): everything is set anew.
        const bool off =
            !lookKnown || (now.blink && !to.blink) || (now.bold && !to.bold) || (now.reverse && !to.reverse);
        if (off) now = Look{};
        auto lacks = [](bool want, bool have, const std::string& cap) { return want && !have && cap.empty(); };
        const bool anyOn = to.blink || to.bold || to.reverse;
        const bool individually = !lacks(to.blink, now.blink, caps.blink) && !lacks(to.bold, now.bold, caps.bold) &&
                                  !lacks(to.reverse, now.reverse, caps.rev);
        if (anyOn && !caps.sgr.empty() && (off || !individually)) {
            send(tiparm(caps.sgr.c_str(), 0, 0, to.reverse ? 1 : 0, to.blink ? 1 : 0, 0, to.bold ? 1 : 0, 0, 0, 0));
            now = Look{to.blink, to.bold, to.reverse, -1, -1};
        } else {
            if (off) send(caps.sgr0);
            if (to.blink && !now.blink) send(caps.blink);
            if (to.bold && !now.bold) send(caps.bold);
            if (to.reverse && !now.reverse) send(caps.rev);
        }
        if (palette != Palette::None) {
            if (now.fg != to.fg) send(colour(caps.setaf, caps.setf, to.fg));
            if (now.bg != to.bg) send(colour(caps.setab, caps.setb, to.bg));
        }
        current = to;
        lookKnown = true;
    }

    // The shortest way to move along a row (or down or up a column):
    // a parameterised move, repeated single steps, or the absolute one.
    static std::string steps(const std::string& parameterised, const std::string& single, int count,
                             const std::string& absolute) {
        std::string best = withParameters(parameterised, count);
        if (!single.empty() && single.find('\n') == std::string::npos && count <= 8) {
            std::string repeated;
            for (int i = 0; i < count; ++i) repeated += single;
            if (best.empty() || cost(repeated) < cost(best)) best = repeated;
        }
        if (!absolute.empty() && (best.empty() || cost(absolute) < cost(best))) best = absolute;
        return best;
    }

    // A move relative to (fromRow, fromCol), or nullopt when the terminal
    // has none. Forward along the target row, writing again what the cells
    // there show can be shorter than a move.
    std::optional<std::string> relative(int fromRow, int fromCol, int toRow, int toCol) {
        std::string out;
        if (toRow != fromRow) {
            std::string v = toRow < fromRow
                                ? steps(caps.cuu, caps.cuu1, fromRow - toRow, withParameters(caps.vpa, toRow))
                                : steps(caps.cud, caps.cud1, toRow - fromRow, withParameters(caps.vpa, toRow));
            if (v.empty()) return std::nullopt;
            out += v;
        }
        if (toCol != fromCol) {
            std::string h = toCol < fromCol
                                ? steps(caps.cub, caps.cub1, fromCol - toCol, withParameters(caps.hpa, toCol))
                                : steps(caps.cuf, caps.cuf1, toCol - fromCol, withParameters(caps.hpa, toCol));
            if (toCol > fromCol && lookKnown) {
                std::string again;
                bool same = true;
                for (int c = fromCol; c < toCol && same; ++c) {
                    const Cell& there = shownAt(toRow, c);
                    same = singleWidth[there.ch] && lookOf(there) == current;
                    again += glyphs[there.ch];
                }
                if (same && (h.empty() || again.size() < cost(h))) h = again;
            }
            if (h.empty()) return std::nullopt;
            out += h;
        }
        return out;
    }

    // Moves the cursor by the shortest of: the absolute move, a relative
    // one, a carriage return or home and a relative one.
    void moveTo(int row, int col) {
        if (atRow == row && atCol == col) return;
        std::string best = withParameters(caps.cup, row, col);
        auto consider = [&best](const std::string& prefix, const std::optional<std::string>& rest) {
            if (rest && (best.empty() || cost(prefix) + cost(*rest) < cost(best))) best = prefix + *rest;
        };
        if (atRow >= 0) {
            consider("", relative(atRow, atCol, row, col));
            if (!caps.cr.empty()) consider(caps.cr, relative(atRow, 0, row, col));
        }
        if (!caps.home.empty()) consider(caps.home, relative(0, 0, row, col));
        send(best);
        atRow = row;
        atCol = col;
    }

    // Writes one cell of the view (terminal row and column, 0-based).
    void writeCell(int row, int col, const Cell& cell) {
        const bool lastCell = row == LINES - 1 && col == COLS - 1;
        // A terminal that scrolls on writing its last cell takes it with
        // automatic margins off, or not at all.
        const bool scrolls = lastCell && caps.autoMargin && !caps.newlineGlitch;
        if (scrolls && (caps.rmam.empty() || caps.smam.empty())) return;
        moveTo(row, col);
        setLook(lookOf(cell));
        if (scrolls) send(caps.rmam);
        std::fputs(glyphs[cell.ch].c_str(), stdout);
        if (scrolls) send(caps.smam);
        shownAt(row, col) = cell;
        atCol = col + 1;
        // Past the last column, and after a glyph of another width, where
        // the cursor is depends on the terminal.
        if (atCol >= COLS || !singleWidth[cell.ch]) atRow = atCol = -1;
    }

    // Puts the terminal where curses believes it is (normal text, the
    // cursor at the top left) before curses itself writes: its updates
    // and its end compare against that.
    void syncCurses() {
        if (resuming) {
            // Nothing goes out before curses has put the program's screen
            // back: the shell's screen keeps its cursor for the way out.
            lookKnown = false;
            atRow = atCol = -1;
            return;
        }
        setLook(normalLook());
        std::fflush(stdout);
        mvcur(-1, -1, 0, 0);
        std::fflush(stdout);  // where this curses sends a move of its own
        atRow = atCol = 0;
    }

    // Clears the terminal through curses, which knows how the terminal
    // erases (in the background colour, or by writing blanks where it
    // cannot) and, after a suspend, puts the program's modes back first.
    void clearTerminal() {
        syncCurses();
        werase(stdscr);
        clearok(curscr, TRUE);
        wmove(stdscr, 0, 0);
        wnoutrefresh(stdscr);
        doupdate();
        resuming = false;
        shown.fill(Cell{});
        current = normalLook();
        lookKnown = true;
        atRow = atCol = -1;
        clearPending = false;
        freshScreen = true;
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
        if (height < MinimumRows || width < ConsoleColumns) {
            tooSmall = true;
            syncCurses();
            werase(stdscr);
            clearok(curscr, TRUE);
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
            resuming = false;
            current = normalLook();
            lookKnown = true;
            atRow = atCol = -1;
            return;
        }
        tooSmall = false;
        shortView = height < ConsoleRows;
        clearPending = true;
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
        syncCurses();
        endwin();
        resuming = true;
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
    {
        // Areas outside the 80 x 25 screen and erased rows: light grey on
        // black, curses' colour pair 0 (white on black while default colours
        // are not in use), which is also the look every curses update ends in.
        wchar_t blank[2] = {L' ', 0};
        cchar_t background;
        setcchar(&background, blank, A_NORMAL, 0, nullptr);
        wbkgrndset(stdscr, &background);
    }
    impl_->caps.read();
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<uint8_t>(byte);
        std::string& glyph = impl_->glyphs[b];
        glyph.clear();
        if (impl_->utf8) {
            appendUtf8(glyph, cp437ToUnicode(b));
            impl_->singleWidth[b] = wcwidth(static_cast<wchar_t>(cp437ToUnicode(b))) == 1;
        } else {
            glyph = cp437AsciiForm(b);
            impl_->singleWidth[b] = true;
        }
    }
    impl_->shown.fill(Cell{});
    impl_->lookKnown = false;
    impl_->atRow = impl_->atCol = -1;
    impl_->freshScreen = false;
    impl_->resuming = false;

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
    if (!t.tooSmall) t.syncCurses();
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
    // The terminal itself is cleared at the next update, not only the cells
    // believed changed: text written to the terminal from outside goes with
    // the rest.
    if (impl_->active && !impl_->tooSmall) impl_->clearPending = true;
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
    const int row = t.viewRow(cursorRow()) < 0 ? MinimumRows - 1 : t.viewRow(cursorRow());
    const int col = cursorCol() - 1;
    const bool visible = (cursorShape() & CursorHidden) == 0;
    // A hidden cursor may stay wherever the last text left it.
    const bool cursorPlaced = !visible || (t.atRow == row && t.atCol == col);
    if (t.dirtyCount == 0 && !t.cursorDirty && !t.clearPending && cursorPlaced) return;

    // Hide before drawing, show after, so the cursor never flickers across.
    if (!visible && t.shownVisibility != 0) {
        curs_set(0);
        t.shownVisibility = 0;
    }
    if (t.clearPending) t.clearTerminal();

    // The cells that show something else than the terminal has, in runs of
    // one look. Those in the look the terminal is in go first, the others
    // by look in screen order, so an update changes the look as few times
    // as it can; after a clear the normal text goes last, so that the
    // terminal is left in it and the next change of a selection (one entry
    // to normal text, one to the selection's colours) needs one change of
    // look.
    struct Change {
        int row, col;  // on the terminal
        int bufferRow;
        Look look;
    };
    std::vector<Change> changes;
    std::vector<Look> order;
    if (t.dirtyCount > 0) {
        for (int r = 1; r <= ConsoleRows; ++r) {
            for (int c = 1; c <= ConsoleColumns; ++c) {
                bool& changed = t.dirty[cellIndex(r, c)];
                if (!changed) continue;
                changed = false;
                const int shownRow = t.viewRow(r);
                if (shownRow < 0 || t.shownAt(shownRow, c - 1) == cell(r, c)) continue;
                const Look look = t.lookOf(cell(r, c));
                changes.push_back({shownRow, c - 1, r, look});
                if (std::find(order.begin(), order.end(), look) == order.end()) order.push_back(look);
            }
        }
        t.dirtyCount = 0;
    }
    const Look normal = t.normalLook();
    auto moveToEnd = [&order](const Look& look) {
        auto at = std::find(order.begin(), order.end(), look);
        if (at != order.end()) std::rotate(at, at + 1, order.end());
    };
    auto moveToFront = [&order](const Look& look) {
        auto at = std::find(order.begin(), order.end(), look);
        if (at != order.end()) std::rotate(order.begin(), at, at + 1);
    };
    if (t.freshScreen) {
        moveToEnd(normal);
    } else if (t.lookKnown) {
        moveToFront(t.current);
    }
    for (const Look& look : order)
        for (const Change& change : changes)
            if (change.look == look) t.writeCell(change.row, change.col, cell(change.bufferRow, change.col + 1));
    t.freshScreen = false;

    if (visible) t.moveTo(row, col);
    std::fflush(stdout);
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
