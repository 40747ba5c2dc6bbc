#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvale {

constexpr int ConsoleRows = 25;
constexpr int ConsoleColumns = 80;
constexpr uint16_t CursorHidden = 0x2000;
constexpr uint16_t CursorUnderline = 0x0707;
constexpr int BlinkColor = 16;  // added to a text colour for blinking text

// The text console of the menus: eight operations over 80 x 25 cells.
class Console {
public:
    virtual ~Console() = default;
    // Prepares the device; false with a one-line reason when it cannot be used.
    virtual bool begin(std::string& error) {
        (void)error;
        return true;
    }
    // Gives the device back as it was found (terminal modes, cursor style).
    virtual void end() {}

    virtual void clearScreen() = 0;
    virtual void setTextPosition(int row, int col) = 0;
    virtual void writeText(std::string_view text) = 0;
    virtual void setTextColor(int color) = 0;
    virtual void setBackColor(int color) = 0;
    virtual void setCursorShape(uint16_t shape) = 0;
    virtual bool keyAvailable() = 0;
    virtual uint8_t readKey() = 0;
    // Makes everything written so far visible: before every wait, and after
    // every status-line change.
    virtual void flush() {}
};

struct Cell {
    uint8_t ch = ' ';
    uint8_t fg = 7;  // 0..15
    uint8_t bg = 0;  // 0..7
    bool blink = false;
    bool operator==(const Cell&) const = default;
};

// The cell buffer behind every console: positions are clamped, text wraps to
// the next row at column 80 and is dropped past the last cell, so writing
// never scrolls.
class BufferConsole : public Console {
public:
    void clearScreen() override;
    void setTextPosition(int row, int col) override;
    void writeText(std::string_view text) override;
    void setTextColor(int color) override;
    void setBackColor(int color) override;
    void setCursorShape(uint16_t shape) override;

    const Cell& cell(int row, int col) const { return cells_[place(row)][place(col)]; }
    // The characters of one row (1-based), all 80 of them.
    std::string rowText(int row) const;
    // `length` characters from (row, col).
    std::string textAt(int row, int col, int length) const;
    int cursorRow() const { return row_; }
    int cursorCol() const { return col_; }
    uint16_t cursorShape() const { return cursorShape_; }
    int textColor() const { return fg_; }
    int backColor() const { return bg_; }
    bool blinking() const { return blink_; }
    bool lastCellWritten() const { return lastCellWritten_; }

protected:
    // Called for every cell that changes, so an output can track damage.
    virtual void cellChanged(int row, int col) {
        (void)row;
        (void)col;
    }
    virtual void screenCleared() {}

private:
    // The array index of a 1-based row or column of the screen.
    static size_t place(int rowOrCol) { return static_cast<size_t>(rowOrCol - 1); }

    std::array<std::array<Cell, ConsoleColumns>, ConsoleRows> cells_{};
    int row_ = 1, col_ = 1;
    int fg_ = 7, bg_ = 0;
    bool blink_ = false;
    uint16_t cursorShape_ = CursorUnderline;
    bool lastCellWritten_ = false;
};

}  // namespace morvale
