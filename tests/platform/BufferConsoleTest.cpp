// The 80 x 25 cell buffer every console shares: clamped positions, wrapping,
// no scrolling, per-cell colours and the change notifications that the
// terminal output is built on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Console.h"

namespace morvale {
namespace {

// A buffer that records which cells it reports as changed.
class RecordingConsole final : public BufferConsole {
public:
    bool keyAvailable() override { return false; }
    uint8_t readKey() override { return 0; }
    // Kept in the order of the writes and never emptied by the console itself, so a test clears it
    // before the step it wants to measure.
    std::vector<std::pair<int, int>> changed;
    int clears = 0;

protected:
    void cellChanged(int row, int col) override { changed.emplace_back(row, col); }
    void screenCleared() override { ++clears; }
};

TEST(BufferConsole, PositionsAreClampedToTheScreen) {
    struct Case {
        int row, col, wantRow, wantCol;
    };
    // Row and column are limited separately: (-5, 99) becomes (1, 80). A column of 81 stays on its
    // row as 80 and does not wrap to the next one.
    const std::vector<Case> cases = {
        {0, 0, 1, 1},    {-5, 99, 1, 80}, {26, 40, 25, 40}, {25, 80, 25, 80},
        {12, 0, 12, 1},  {1, 81, 1, 80},  {13, 37, 13, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.row << "," << c.col << ")");
        RecordingConsole console;
        console.setTextPosition(c.row, c.col);
        EXPECT_EQ(console.cursorRow(), c.wantRow);
        EXPECT_EQ(console.cursorCol(), c.wantCol);
        // The reported position could be right while the write goes elsewhere, so a character is
        // written to show that both use the clamped values.
        console.writeText("X");
        EXPECT_EQ(console.cell(c.wantRow, c.wantCol).ch, 'X');
    }
}

TEST(BufferConsole, TextWrapsAtColumn80AndNeverScrolls) {
    RecordingConsole console;
    console.setTextPosition(1, 1);
    console.writeText("top");
    console.setTextPosition(3, 78);
    // A, B and C take columns 78 to 80 of row 3, D and E columns 1 and 2 of row 4, which leaves
    // the position at (4, 3).
    console.writeText("ABCDE");
    EXPECT_EQ(console.textAt(3, 78, 3), "ABC");
    EXPECT_EQ(console.textAt(4, 1, 2), "DE");
    EXPECT_EQ(console.cursorRow(), 4);
    EXPECT_EQ(console.cursorCol(), 3);

    // The last row: what does not fit is dropped, nothing moves up.
    console.setTextPosition(25, 78);
    // Only "xyz" fits into columns 78 to 80; the eight letters of "OVERFLOW" are dropped and the
    // position rests on (25, 80) instead of moving past the screen. Had the screen scrolled, row
    // 24 would now hold "xyz" and "top" would be gone from row 1.
    console.writeText("xyzOVERFLOW");
    EXPECT_EQ(console.textAt(25, 78, 3), "xyz");
    EXPECT_EQ(console.textAt(1, 1, 3), "top");
    EXPECT_EQ(console.textAt(3, 78, 3), "ABC");
    EXPECT_EQ(console.rowText(24), std::string(80, ' '));
    EXPECT_EQ(console.cursorRow(), 25);
    EXPECT_EQ(console.cursorCol(), 80);
    EXPECT_TRUE(console.lastCellWritten());
}

TEST(BufferConsole, WritingUpToColumn79OfTheLastRowLeavesTheLastCellAlone) {
    RecordingConsole console;
    console.setTextPosition(25, 1);
    // The dashes fill columns 1 to 74 and the digits below columns 75 to 79, so the row is full
    // except for its last cell.
    console.writeText(std::string(74, '-'));
    console.setTextPosition(25, 75);
    console.writeText("12345");
    EXPECT_FALSE(console.lastCellWritten());
    EXPECT_EQ(console.cell(25, 80).ch, ' ');
}

TEST(BufferConsole, EachCellKeepsTheColoursItWasWrittenWith) {
    struct Case {
        // A text colour of 16 or more means blinking, with the remainder as the foreground: 31 is
        // 16 + 15, so foreground 15 with blink set.
        int text, back;
        uint8_t fg, bg;
        bool blink;
    };
    const std::vector<Case> cases = {
        {7, 0, 7, 0, false},    // normal
        {0, 7, 0, 7, false},    // highlight
        {16, 7, 0, 7, true},    // status: black, blinking
        {15, 1, 15, 1, false},  // bright text
        {31, 7, 15, 7, true},
    };
    // One console serves all cases, each on its own row, and is checked only after the last write.
    // A colour change that repainted earlier text would therefore show.
    RecordingConsole console;
    for (size_t i = 0; i < cases.size(); ++i) {
        console.setTextColor(cases[i].text);
        console.setBackColor(cases[i].back);
        console.setTextPosition(static_cast<int>(i) + 1, 10);
        console.writeText("ab");
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "text " << cases[i].text << " back " << cases[i].back);
        for (int col : {10, 11}) {
            const Cell& cell = console.cell(static_cast<int>(i) + 1, col);
            EXPECT_EQ(cell.fg, cases[i].fg);
            EXPECT_EQ(cell.bg, cases[i].bg);
            EXPECT_EQ(cell.blink, cases[i].blink);
        }
        // The cell right after the text must still be a default one, as colours apply only to
        // cells that are written.
        EXPECT_EQ(console.cell(static_cast<int>(i) + 1, 12), Cell{});
    }
}

TEST(BufferConsole, ClearScreenBlanksEveryCellInTheCurrentColoursAndHomesThePosition) {
    RecordingConsole console;
    console.setTextColor(16);
    console.setBackColor(7);
    console.setTextPosition(25, 31);
    console.writeText("Apply data fail !");
    // Moved away from the top left corner so that the return to (1, 1) is visible, and the colours
    // go back to 7 on 0 because a default Cell has those.
    console.setTextPosition(10, 10);
    console.setTextColor(7);
    console.setBackColor(0);
    console.clearScreen();
    for (int r = 1; r <= ConsoleRows; ++r)
        for (int c = 1; c <= ConsoleColumns; ++c) ASSERT_EQ(console.cell(r, c), Cell{}) << r << "," << c;
    EXPECT_EQ(console.cursorRow(), 1);
    EXPECT_EQ(console.cursorCol(), 1);
    // A clear is announced once for the whole screen through screenCleared.
    EXPECT_EQ(console.clears, 1);

    console.setBackColor(1);
    // The blanks take whatever background is current, here 1, not a fixed black.
    console.clearScreen();
    EXPECT_EQ(console.cell(13, 40).bg, 1);
}

TEST(BufferConsole, ReportsOnlyCellsThatReallyChange) {
    RecordingConsole console;
    console.setTextPosition(5, 25);
    console.writeText("System");
    EXPECT_EQ(console.changed.size(), 6u);

    console.changed.clear();
    console.setTextPosition(5, 25);
    console.writeText("System");  // the same text in the same colours
    EXPECT_TRUE(console.changed.empty());

    console.setTextPosition(5, 25);
    console.writeText("Sister");  // two letters differ
    // "System" and "Sister" differ in their second and sixth letters, at columns 25 + 1 and 25 +
    // 5. The list was still empty from the step before, so it needed no clearing.
    EXPECT_EQ(console.changed, (std::vector<std::pair<int, int>>{{5, 26}, {5, 30}}));

    console.changed.clear();
    console.setBackColor(7);
    console.setTextColor(0);
    console.setTextPosition(5, 25);
    console.writeText("Sis");  // same letters, new colours
    EXPECT_EQ(console.changed, (std::vector<std::pair<int, int>>{{5, 25}, {5, 26}, {5, 27}}));

    console.changed.clear();
    // 16 is black with blink, and the cell already holds a black "S" on 7, so blink is the only
    // difference left.
    console.setTextColor(16);
    console.setTextPosition(5, 25);
    console.writeText("S");  // blink alone is a change
    EXPECT_EQ(console.changed.size(), 1u);
}

}  // namespace
}  // namespace morvale
