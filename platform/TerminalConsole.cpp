#include "platform/TerminalConsole.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

#include "platform/Termination.h"

// curses.h and term.h define macros that clash with ordinary names.
#undef columns
#undef lines

namespace morvale {

namespace {

constexpr int KeyWaitMs = 30;     // one wait for a key; the loop sleeps, not spins
constexpr int EscapeDelayMs = 25;  // a lone Esc is recognised this quickly
constexpr int CellCount = ConsoleRows * ConsoleColumns;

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

void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr) return false;
    std::string name;
    for (const char* p = codeset; *p; ++p)
        if (*p != '-' && *p != '_') name += static_cast<char>(*p | 0x20);
    return name == "utf8";
}

}  // namespace

std::vector<uint8_t> translateKey(int key) {
    auto extended = [](uint8_t scan) { return std::vector<uint8_t>{0, scan}; };
    if (key >= KEY_F(1) && key <= KEY_F(10)) return extended(static_cast<uint8_t>(59 + key - KEY_F(1)));
    switch (key) {
        case '\r': case '\n': case KEY_ENTER: return {13};
        case 27: return {27};
        case '\t': return {9};
        case 8: case 127: case KEY_BACKSPACE: return {8};
        case KEY_UP: return extended(72);
        case KEY_DOWN: return extended(80);
        case KEY_LEFT: return extended(75);
        case KEY_RIGHT: return extended(77);
        case KEY_DC: return extended(83);
        case KEY_HOME: case KEY_A1: case KEY_FIND: return extended(71);
        case KEY_END: case KEY_C1: case KEY_SELECT: return extended(79);
        case KEY_PPAGE: case KEY_A3: return extended(73);
        case KEY_NPAGE: case KEY_C3: return extended(81);
        case KEY_IC: return extended(82);
        case KEY_BTAB: return extended(15);
        default: break;
    }
    if (key >= 0x20 && key <= 0x7E) return {static_cast<uint8_t>(key)};
    return {};  // other control bytes, bytes of non-ASCII characters, other keys
}

struct TerminalConsole::Impl {
    enum class Palette { Sixteen, Eight, None };

    SCREEN* screen = nullptr;
    bool active = false;
    bool utf8 = true;
    bool tooSmall = false;
    Palette palette = Palette::None;
    std::array<short, 16 * 8> pairs{};  // (bg, fg) -> colour pair, 0 until first use
    short nextPair = 1;

    std::array<bool, CellCount> dirty{};
    int dirtyCount = 0;
    bool cursorDirty = true;
    int shownVisibility = -1;  // what curs_set last set; -1 before the first flush
    bool styleSent = false;    // the underline style went out (Ss)
    std::string styleOn, styleOff;

    void markAll() {
        dirty.fill(true);
        dirtyCount = CellCount;
        cursorDirty = true;
    }

    // The colour pair and attributes of a cell on this terminal.
    void look(const Cell& cell, attr_t& attrs, short& pair) {
        attrs = cell.blink ? A_BLINK : A_NORMAL;
        pair = 0;
        int fg = cell.fg & 15, bg = cell.bg & 7;
        if (palette != Palette::None) {
            int key = bg * 16 + (palette == Palette::Sixteen ? fg : (fg & 7));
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

    void put(int row, int col, const Cell& cell) {
        wchar_t text[2] = {utf8 ? static_cast<wchar_t>(cp437ToUnicode(cell.ch))
                                : static_cast<wchar_t>(static_cast<unsigned char>(cp437AsciiForm(cell.ch))),
                           0};
        attr_t attrs;
        short pair;
        look(cell, attrs, pair);
        cchar_t shown;
        setcchar(&shown, text, attrs, pair, nullptr);
        // The bottom-right cell reports ERR (no room to advance) but is written.
        mvwadd_wch(stdscr, row - 1, col - 1, &shown);
    }

    // Looks at the terminal's size after a resize or a resume: a request to
    // enlarge it while it is smaller than 80 x 25, else a redraw from the buffer.
    void checkSize() {
        int height = 0, width = 0;
        getmaxyx(stdscr, height, width);
        werase(stdscr);
        clearok(curscr, TRUE);
        if (height < ConsoleRows || width < ConsoleColumns) {
            tooSmall = true;
            std::string request = "Please enlarge the terminal to 80 x 25 (now " + std::to_string(width) + " x " +
                                  std::to_string(height) + ")";
            mvwaddnstr(stdscr, 0, 0, request.c_str(), width);
            wnoutrefresh(stdscr);
            doupdate();
            return;
        }
        tooSmall = false;
        markAll();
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
    return true;
}

bool TerminalConsole::begin(std::string& error) {
    if (impl_->active) return true;
    if (!usable(error)) return false;
    const char* term = std::getenv("TERM");
    termios shellModes{};
    tcgetattr(STDOUT_FILENO, &shellModes);
    std::fflush(stdout);
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        error = std::string("morvale: cannot use terminal type \"") + term + "\"";
        return false;
    }
    set_term(screen);
    if (capability("cup").empty()) {
        endwin();
        delscreen(screen);
        error = std::string("morvale: terminal type \"") + term + "\" cannot position the cursor";
        return false;
    }
    impl_->screen = screen;

    cbreak();  // Ctrl-C, Ctrl-Z and Ctrl-\ keep their signals
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    typeahead(-1);  // an update never waits for pending keys
    set_escdelay(EscapeDelayMs);
    wtimeout(stdscr, KeyWaitMs);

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
    // cursor blinks, so the blinking underline.
    std::string setStyle = capability("Ss");
    impl_->styleOn = setStyle.empty() ? std::string() : std::string(tiparm(setStyle.c_str(), 3));
    impl_->styleOff = capability("Se");
    if (impl_->styleOff.empty() && !setStyle.empty()) impl_->styleOff = tiparm(setStyle.c_str(), 0);
    impl_->styleSent = false;
    impl_->shownVisibility = -1;

    // ncurses put in its own SIGINT/SIGTERM handlers; ours end the loop cleanly.
    TerminationSignals::install();
    std::string reset = capability("sgr0") + capability("cnorm") + capability("rmkx") + capability("rmcup");
    TerminalRescue::arm(STDOUT_FILENO, reset, impl_->styleOff, impl_->styleOn, shellModes);

    impl_->active = true;
    impl_->checkSize();  // the cells go out at the first flush, once the cursor shape is known
    return true;
}

void TerminalConsole::end() {
    if (!impl_->active) return;
    impl_->active = false;
    curs_set(1);
    endwin();
    if (impl_->styleSent) writeAll(STDOUT_FILENO, impl_->styleOff);
    impl_->styleSent = false;
    TerminalRescue::disarm();
    delscreen(impl_->screen);
    impl_->screen = nullptr;
}

void TerminalConsole::clearScreen() { BufferConsole::clearScreen(); }

void TerminalConsole::setCursorShape(uint16_t shape) {
    BufferConsole::setCursorShape(shape);
    impl_->cursorDirty = true;
}

void TerminalConsole::cellChanged(int row, int col) {
    int index = (row - 1) * ConsoleColumns + (col - 1);
    if (!impl_->dirty[index]) {
        impl_->dirty[index] = true;
        ++impl_->dirtyCount;
    }
}

void TerminalConsole::screenCleared() {
    if (impl_->active && !impl_->tooSmall) werase(stdscr);
    impl_->markAll();
}

void TerminalConsole::flush() {
    Impl& t = *impl_;
    if (!t.active || t.tooSmall) return;
    int row = cursorRow(), col = cursorCol();
    int shownRow = 0, shownCol = 0;
    getyx(stdscr, shownRow, shownCol);
    if (t.dirtyCount == 0 && !t.cursorDirty && shownRow == row - 1 && shownCol == col - 1) return;

    if (t.dirtyCount > 0) {
        for (int index = 0; index < CellCount; ++index) {
            if (!t.dirty[index]) continue;
            t.dirty[index] = false;
            int r = index / ConsoleColumns + 1, c = index % ConsoleColumns + 1;
            t.put(r, c, cell(r, c));
        }
        t.dirtyCount = 0;
    }
    bool visible = (cursorShape() & CursorHidden) == 0;
    // Hide before drawing, show after, so the cursor never flickers across.
    if (!visible && t.shownVisibility != 0) {
        curs_set(0);
        t.shownVisibility = 0;
    }
    wmove(stdscr, row - 1, col - 1);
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
    TerminalRescue::setStyleChanged(t.styleSent);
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
    if (TerminalRescue::takeResumed()) t.checkSize();  // back from Ctrl-Z: repaint everything
    flush();
    int key = wgetch(stdscr);  // waits at most KeyWaitMs
    if (key == ERR) {
        TerminationSignals::checkpoint();
        return false;
    }
    if (key == KEY_RESIZE) {
        t.checkSize();
        flush();
        return false;
    }
    // Keys typed while the screen cannot be seen are dropped, not acted on blindly.
    if (t.tooSmall) return false;
    for (uint8_t byte : translateKey(key)) keys_.push_back(byte);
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
