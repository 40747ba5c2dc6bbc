#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/Console.h"

namespace morvale {

// The console on a real terminal through ncursesw: the 80 x 25 cell buffer
// shown at the top-left, DOS code page 437 characters as their Unicode
// forms, the 16-colour palette (bold for bright colours on 8-colour
// terminals), a hidden and an underline cursor, and PC key bytes.
// Changed cells are collected and sent on flush(), which runs before every
// wait for a key and before every timed wait.
class TerminalConsole final : public BufferConsole {
public:
    TerminalConsole();
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    // Whether standard input and output are a terminal that names its type;
    // checked before the switch is touched, so nothing starts that cannot run.
    static bool usable(std::string& error);
    // Starts curses; fails when the terminal is not usable as above or its
    // type cannot be used.
    bool begin(std::string& error) override;
    // Restores the terminal; safe to call more than once, and before begin.
    void end() override;

    void clearScreen() override;
    void setCursorShape(uint16_t shape) override;
    // Waits briefly (tens of milliseconds) for a key; looks at pending
    // termination signals and terminal resizes meanwhile.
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

// The PC key bytes for one key code from curses' wgetch (a byte 0 to 255 or
// a KEY_* code): printable ASCII as it is, Enter 13, Esc 27, Tab 9,
// Backspace 8, the extended keys as 0 and their scan code; empty for keys
// the program does not use.
std::vector<uint8_t> translateKey(int cursesKey);

// The Unicode character of a code page 437 byte (control bytes as their glyphs).
char32_t cp437ToUnicode(uint8_t byte);
// What a code page 437 byte shows as on a terminal without Unicode: ASCII as
// it is, line and block characters as "|", "-", "+", "#", others as "?".
char cp437AsciiForm(uint8_t byte);

}  // namespace morvale
