// Cursor movement (wrapping, SkipFlag, the cursor's shape) and the status
// line, on the program's own screen records.
#include "rig/Rig.h"

namespace morvale::testing {
namespace {

TEST(CursorMove, WrapsAndPassesOverItemsThatCannotBeSelected) {
    struct Case {
        const char* name;
        // A function and not a reference, because each case builds its own rig and the screen has
        // to be taken from that one.
        Screen& (*screen)(const Screens&);
        int start;
        std::string keys;
        int selected;
    };
    // Lambdas without captures convert to the plain function pointer in Case.
    auto menu = [](const Screens& s) -> Screen& { return s.mainMenu; };
    auto vlan = [](const Screens& s) -> Screen& { return s.vlanMapping; };
    auto system = [](const Screens& s) -> Screen& { return s.systemConfig; };
    auto factory = [](const Screens& s) -> Screen& { return s.factoryReset; };
    auto help = [](const Screens& s) -> Screen& { return s.help; };
    auto mac = [](const Screens& s) -> Screen& { return s.staticMac; };
    // Tab moves forward and Backspace back. From item 3 of System Configuration two Tabs give 0
    // and then 1, as the version lines behind EXIT are passed over. Three Tabs in Factory Reset go
    // 1, 0, 1.
    const std::vector<Case> cases = {
        {"Main Menu: Tab on EXIT selects item 0", menu, 8, "\t", 0},
        {"Main Menu: Backspace on item 0 selects EXIT", menu, 0, "\b", 8},
        {"VLAN Mapping: Tab on EXIT skips the VLAN ID", vlan, 36, "\t", 1},
        {"System Configuration: Backspace on Aging Control wraps to EXIT", system, 0, "\b", 3},
        {"System Configuration: the version lines are never selected", system, 3, "\t\t", 1},
        {"Factory Reset: No and Yes only", factory, 0, "\t\t\t", 1},
        {"Help: Tab on EXIT selects PREPAGE", help, 2, "\t", 0},
        {"Help: Backspace on PREPAGE selects EXIT", help, 0, "\b", 2},
        {"Static MAC: from the last MAC field to APPLY", mac, 39, "\t", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig r;
        Screen& s = c.screen(r.screens());
        // Set before the run, which starts from the item stored in the screen.
        s.currentItem = static_cast<int16_t>(c.start);
        r.run(s, c.keys);
        EXPECT_EQ(s.currentItem, c.selected);
        // Checks the screen as well as the index: the selected item must also be drawn as
        // selected.
        EXPECT_TRUE(selectedAt(r.console, s.items[size_t(c.selected)]));
    }
}

TEST(CursorMove, SkipFlagOnAgingTimeIsPassedBothWays) {
    EngineRig r;
    Screen& s = r.screens().systemConfig;
    // The flag is set on the rig's own record, with the cursor on Aging Control in front of it.
    s.items[SystemConfigItem::AgingTime].flags |= SkipFlag;
    r.run(s, "\t");
    EXPECT_EQ(s.currentItem, SystemConfigItem::Apply);
    EXPECT_TRUE(normal(r.console, 8, 50, 4));
    // The second run goes on from APPLY, where the first one left the selection, and so tests the
    // way back.
    r.run(s, "\b");
    EXPECT_EQ(s.currentItem, SystemConfigItem::AgingControl);
    // Cleared again, the field is reached.
    s.items[SystemConfigItem::AgingTime].flags &= static_cast<uint16_t>(~SkipFlag);
    r.run(s, "\t");
    EXPECT_EQ(s.currentItem, SystemConfigItem::AgingTime);
}

TEST(CursorMove, CursorShapeFollowsTheSelection) {
    EngineRig r;
    Screen& s = r.screens().staticMac;
    // One Tab leads from the first port field to the MAC field beside it, where the underline
    // cursor stands at the start of the field.
    r.run(s, "\t");
    EXPECT_EQ(r.console.cursorShape(), CursorUnderline);
    EXPECT_EQ(r.console.cursorRow(), 8);
    EXPECT_EQ(r.console.cursorCol(), 21);
    EXPECT_EQ(r.console.textColor(), 0);  // highlight colours stay in force
    EXPECT_EQ(r.console.backColor(), 7);
    // From the last MAC field the Tab reaches APPLY, which takes no typing, so the cursor is
    // hidden.
    s.currentItem = 39;
    r.run(s, "\t");
    EXPECT_EQ(r.console.cursorShape(), CursorHidden);
    EXPECT_TRUE(highlighted(r.console, 24, 50, 5));
    EXPECT_TRUE(normal(r.console, 17, 60, 19));
}

// ---------------------------------------------------------------- status line

struct StatusRig : EngineRig {
    StatusRig() {
        run(screen());  // draws Static MAC with its first port field selected
        // Five characters from column 75 end at 79, so the last cell, column 80, stays unwritten.
        console.setTextPosition(25, 75);
        console.writeText("zzzzz");  // columns beyond the blanking
    }
    Screen& screen() { return screens().staticMac; }
    // After a status call the cursor has to be back on the selected field, in highlight colours
    // and without blinking; otherwise the next output would land on the status line or blink.
    void cursorOnSelection() const {
        EXPECT_EQ(console.cursorRow(), 8);
        EXPECT_EQ(console.cursorCol(), 11);
        EXPECT_EQ(console.textColor(), 0);
        EXPECT_EQ(console.backColor(), 7);
        EXPECT_FALSE(console.blinking());
    }
};

TEST(StatusLine, MessagesAreCentredInBlinkingBlackOnLightGrey) {
    struct Case {
        std::string message;
        int column;
    };
    // The column is (80 - length) / 2, rounded down: 4 characters give 38, 17 give 31 and 50 give
    // 15.
    const std::vector<Case> cases = {
        {"OK !", 38},
        {"Apply data fail !", 31},
        {"Applying.......", 32},
        {"Invalid value !", 32},
        {"Error:No static MAC address,can't enable security.", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        StatusRig r;
        r.engine.showStatus(r.screen(), c.message);
        EXPECT_TRUE(r.engine.statusShown());
        const int length = static_cast<int>(c.message.size());
        EXPECT_EQ(r.console.textAt(25, c.column, length), c.message);
        for (int col = c.column; col < c.column + length; ++col) {
            const Cell& cell = r.console.cell(25, col);
            EXPECT_TRUE(cell.blink && cell.fg == 0 && cell.bg == 7) << col;
        }
        // The cells in front of the message must be blanked in normal colours, or the highlight
        // would show as a bar.
        EXPECT_TRUE(normal(r.console, 25, 1, c.column - 1));
        EXPECT_EQ(r.console.textAt(25, 1, c.column - 1), std::string(size_t(c.column - 1), ' '));
        EXPECT_EQ(r.console.textAt(25, 75, 5), "zzzzz");
        r.cursorOnSelection();
        EXPECT_EQ(r.console.statusMessages().back(), c.message);
    }
}

TEST(StatusLine, SecondMessageReplacesTheFirst) {
    StatusRig r;
    r.engine.showStatus(r.screen(), "Apply data fail !");
    r.engine.showStatus(r.screen(), "OK !");
    // The first message covered columns 31 to 47, the second only 38 to 41. The blanks on both
    // sides prove that nothing of the longer one remains: 37 + 4 + 33 = 74.
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(37, ' ') + "OK !" + std::string(33, ' '));
    EXPECT_TRUE(normal(r.console, 25, 31, 7));
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Apply data fail !", "OK !"}));
}

TEST(StatusLine, ClearBlanksSeventyFourColumnsAndLeavesHighlightColours) {
    StatusRig r;
    r.engine.showStatus(r.screen(), "Applying.......");
    // Puts other colours in force first, so that the highlight colours found afterwards must come
    // from clearStatus itself.
    r.engine.setNormalColors();
    r.engine.clearStatus(r.screen());
    EXPECT_FALSE(r.engine.statusShown());
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
    EXPECT_TRUE(normal(r.console, 25, 1, 74));
    EXPECT_EQ(r.console.textAt(25, 75, 5), "zzzzz");
    r.cursorOnSelection();
    // Writing row 25, column 80 can scroll a text screen, so the blanking has to stop short of it.
    EXPECT_FALSE(r.console.lastCellWritten());
}

TEST(StatusLine, AnOverlongMessageNeverReachesTheLastCell) {
    StatusRig r;
    // Longer than the whole row of 80, so centring alone would give a negative column.
    const std::string message(100, 'm');
    r.engine.showStatus(r.screen(), message);
    EXPECT_FALSE(r.console.lastCellWritten());
    EXPECT_EQ(r.console.textAt(25, 80, 1), " ");
    // If the screen had scrolled, the message would now be in row 24. Only its first 49 columns
    // are compared, as APPLY starts at column 50.
    EXPECT_EQ(r.console.rowText(24).substr(0, 49), std::string(49, ' '));  // nothing scrolled or wrapped
    r.cursorOnSelection();
}

}  // namespace
}  // namespace morvale::testing
