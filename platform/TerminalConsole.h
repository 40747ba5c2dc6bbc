#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/Console.h"

namespace morvale {

// The console on a real terminal through ncursesw: the 80 x 25 cell buffer
// shown at the top-left, DOS code page 437 characters as their Unicode
// forms, the 16-colour palette (bold for bright colours on 8-colour
// terminals), a hidden and an underline cursor, and PC key bytes decoded
// from the terminal's own bytes (KeyDecoder), whatever TERM says.
// Changed cells are collected and sent on flush(), which runs before every
// wait for a key, before every timed wait and after every status-line change:
// the console keeps what the terminal shows and the look it is in, and sends
// only the cells that differ, through the terminal's own capabilities, with
// the shortest cursor moves and as few changes of colour as it can; curses
// keeps the terminal's modes, its clearing and its restoring.
// On a terminal of exactly 24 rows the view shows rows 1 to 24, with row 25
// over row 24 while row 25 holds text (the status line is up only during a
// message). While the program runs, output flow control (Ctrl-S, Ctrl-Q)
// is off; the terminal's modes, screen and cursor style are given back on
// every way out.
class TerminalConsole final : public BufferConsole {
public:
    TerminalConsole();
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    // Whether standard input and output are a terminal that names a type
    // described in terminfo which can position the cursor; checked before
    // the switch is touched, so nothing starts that cannot run. Sends
    // nothing to the terminal.
    static bool usable(std::string& error);
    // Starts curses; fails when the terminal is not usable as above or
    // curses cannot start on it.
    bool begin(std::string& error) override;
    // Restores the terminal; safe to call more than once, and before begin.
    void end() override;

    void clearScreen() override;
    void setCursorShape(uint16_t shape) override;
    // Sleeps until the terminal sends something, a signal arrives or the
    // terminal is resized (or a pending Esc's delay runs out); true when a
    // key byte is waiting. A termination signal leaves through ProgramExit,
    // and so does a terminal that has gone away (as SIGHUP would).
    bool keyAvailable() override;
    uint8_t readKey() override;
    void flush() override;

protected:
    void cellChanged(int row, int col) override;
    void screenCleared() override;

private:
    struct Impl;
    Impl* impl_;
    std::deque<uint8_t> keys_;  // bytes of keys already read from the terminal
};

// The Unicode character of a code page 437 byte (control bytes as their glyphs).
char32_t cp437ToUnicode(uint8_t byte);
// What a code page 437 byte shows as on a terminal without Unicode: ASCII as
// it is, line and block characters as "|", "-", "+", "#", others as "?".
char cp437AsciiForm(uint8_t byte);

}  // namespace morvale
