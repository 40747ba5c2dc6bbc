/*
 * Keeps an 80 by 25 grid of character cells in memory and tells a derived console, through hooks,
 * what changed. The setters only record position, colours and blink; writeText stamps these into
 * the cells it passes. Positions are 1-based, and place() turns them into array indexes.
 */
#include "platform/Console.h"

#include <algorithm>

namespace morvale {

void BufferConsole::clearScreen() {
    for (auto& row : cells_) row.fill(Cell{' ', static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_), false});
    row_ = 1;
    col_ = 1;
    screenCleared();
}

void BufferConsole::setTextPosition(int row, int col) {
    row_ = std::clamp(row, 1, ConsoleRows);
    col_ = std::clamp(col, 1, ConsoleColumns);
}

void BufferConsole::writeText(std::string_view text) {
    for (char c : text) {
        // Reached once the last cell is filled, when row_ is 26: the rest of the text is dropped.
        if (row_ > ConsoleRows) break;
        if (row_ == ConsoleRows && col_ == ConsoleColumns) lastCellWritten_ = true;
        Cell next{static_cast<uint8_t>(c), static_cast<uint8_t>(fg_), static_cast<uint8_t>(bg_), blink_};
        Cell& target = cells_[place(row_)][place(col_)];
        // Rewriting identical content reports no change, so an output has nothing to redraw.
        if (!(target == next)) {
            target = next;
            cellChanged(row_, col_);
        }
        if (++col_ > ConsoleColumns) {
            col_ = 1;
            ++row_;
        }
    }
    if (row_ > ConsoleRows) {  // past the last cell: stay there rather than scroll
        row_ = ConsoleRows;
        col_ = ConsoleColumns;
    }
}

void BufferConsole::setTextColor(int color) {
    // Blink travels as bit 16 of the colour: 30 gives blinking text in colour 14.
    blink_ = (color & BlinkColor) != 0;
    fg_ = color & 15;
}

void BufferConsole::setBackColor(int color) { bg_ = color & 7; }

void BufferConsole::setCursorShape(uint16_t shape) { cursorShape_ = shape; }

std::string BufferConsole::rowText(int row) const { return textAt(row, 1, ConsoleColumns); }

std::string BufferConsole::textAt(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length && c <= ConsoleColumns; ++c)
        out += static_cast<char>(cells_[place(row)][place(c)].ch);
    return out;
}

}  // namespace morvale
