#pragma once
#include <cstdint>
#include <string>

#include "platform/Console.h"

namespace morvale {

// The console on a real terminal through ncursesw: the 80 x 25 cell buffer
// shown at the top-left, DOS code page 437 characters as their Unicode
// forms, the 16-colour palette (bold for bright colours on 8-colour
// terminals), a hidden and an underline cursor, and PC key bytes.
class TerminalConsole final : public BufferConsole {
public:
    TerminalConsole();
    ~TerminalConsole() override;

    // Starts curses; fails when standard input or output is not a terminal.
    bool begin(std::string& error) override;
    // Restores the terminal; safe to call more than once.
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
};

// The Unicode character of a code page 437 byte (control bytes as their glyphs).
char32_t cp437ToUnicode(uint8_t byte);

}  // namespace morvale
