// The screen loop: drawing, the key table, submenus, the title and runDialog.
#include "rig/Rig.h"

namespace morvale::testing {
namespace {

// A screen with one item of every kind the key table tells apart.
enum TestItem { ChoiceItem, DecimalItem, HexItem, PrevItem, NextItem, ActionItem, UnusedType, BareSubmenu, ExitItem };

// Items must be added in the order of TestItem, because the tests use its enumerators as indexes
// into screen.items. The recording callbacks hold a reference to this rig's own calls vector, so a
// copied rig would still log into the original one.
struct KeyTableRig : EngineRig {
    KeyTableRig() {
        // Only the value cell is set, with each item on its own row at column 30, so a highlight
        // check on one item cannot touch another.
        auto add = [&](int row, const char* text, ItemType type) {
            ScreenItem item;
            item.value = TextCell{static_cast<int8_t>(row), 30, text};
            item.type = type;
            screen.items.push_back(std::move(item));
        };
        add(3, "<   >", ItemType::Choice);
        // Options and params are pointers to objects the item does not own.
        screen.items.back().options = &checkCell();
        add(4, "[5 ]", ItemType::DecimalField);
        screen.items.back().params = &agingTime();
        add(5, "[  :  :  :  :  :  ]", ItemType::HexField);
        screen.items.back().params = &macAddress();
        add(6, "PREV", ItemType::PrevPage);
        add(7, "NEXT", ItemType::NextPage);
        add(8, "ACT", ItemType::Action);
        add(9, "FOUR", static_cast<ItemType>(4));
        add(10, "SUB", ItemType::Submenu);
        add(11, "EXIT", ItemType::Exit);
        // The engine's selection walk is bounded by itemCount, not by the vector's size, so the
        // two have to be brought into step by hand.
        screen.itemCount = static_cast<int16_t>(screen.items.size());
        screen.title = "Keys";
        // EXIT gets no callback, so index 8 can never turn up in the recorded calls.
        for (int i = 0; i < screen.itemCount; ++i)
            if (i != ExitItem) record(screen, i, calls);
    }
    Screen screen;
    std::vector<Call> calls;
};

TEST(ScreenLoopKeys, DispatchByTheSelectedItem) {
    struct Case {
        const char* name;
        int start;
        // A std::string and not a char pointer, since an extended key begins with a zero byte that
        // would end a C string.
        std::string keys;
        std::vector<Call> calls;
        int selected;           // currentItem afterwards
        bool returned;          // the loop returned by itself
        const char* choiceText; // item 0's value afterwards
    };
    // Expected calls carry the item's index and the direction. For "PHMK" from item 1: P logs {1,
    // "1"} and moves to 2, H logs {2, "0"} and moves back to 1, then M and K step to 2 and back to
    // 1 without a call.
    const std::vector<Case> cases = {
        {"Enter on a choice moves on and leaves the option", ChoiceItem, "\r", {}, DecimalItem, false, "<   >"},
        {"Space steps the option and calls back with no direction", ChoiceItem, " ", {{0, ""}}, ChoiceItem, false,
         "< V >"},
        {"Space twice comes back to option 0", ChoiceItem, "  ", {{0, ""}, {0, ""}}, ChoiceItem, false, "<   >"},
        {"Up on a choice calls back with 0, then moves back (wrapping)", ChoiceItem, Up, {{0, "0"}}, ExitItem, false,
         "<   >"},
        {"Down on a choice calls back with 1, then moves on", ChoiceItem, Down, {{0, "1"}}, DecimalItem, false,
         "<   >"},
        {"Up on a decimal field calls back", DecimalItem, Up, {{1, "0"}}, ChoiceItem, false, "<   >"},
        {"Down on a hex field calls back", HexItem, Down, {{2, "1"}}, PrevItem, false, "<   >"},
        {"Left, Right, Tab and Backspace never call back", ChoiceItem, Right + "\t" + Left + "\b" + Left, {},
         ExitItem, false, "<   >"},
        {"typed H, P, K, M act as the arrows", DecimalItem, "PHMK", {{1, "1"}, {2, "0"}}, DecimalItem, false,
         "<   >"},
        {"a digit on a choice is ignored", ChoiceItem, "7", {}, ChoiceItem, false, "<   >"},
        {"a letter on a decimal field is ignored", DecimalItem, "a", {}, DecimalItem, false, "<   >"},
        {"Space on a button is ignored", ActionItem, " ", {}, ActionItem, false, "<   >"},
        {"Up on a button only moves", NextItem, Up, {}, PrevItem, false, "<   >"},
        {"Enter on PrevPage calls back with 0", PrevItem, "\r", {{3, "0"}}, PrevItem, false, "<   >"},
        {"Enter on NextPage calls back with 1", NextItem, "\r", {{4, "1"}}, NextItem, false, "<   >"},
        {"Enter on Action calls back with no direction", ActionItem, "\r", {{5, ""}}, ActionItem, false, "<   >"},
        {"Enter on type 4 does nothing", UnusedType, "\r", {}, UnusedType, false, "<   >"},
        {"Enter on a submenu item without a submenu does nothing", BareSubmenu, "\r", {}, BareSubmenu, false,
         "<   >"},
        {"Esc leaves with item 0 selected", HexItem, "\x1b", {}, ChoiceItem, true, "<   >"},
        {"Enter on EXIT leaves with item 0 selected", ExitItem, "\r", {}, ChoiceItem, true, "<   >"},
        {"keys after Esc stay unread", ActionItem, "\x1b\r", {}, ChoiceItem, true, "<   >"},
    };
    // Each case gets a fresh rig, so options, selection and recorded calls cannot leak from one
    // case into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTableRig r;
        r.screen.currentItem = static_cast<int16_t>(c.start);
        // A false result means the loop asked for another key when none was left. The screen and
        // console then stay as they were at that moment, which is what the checks below read.
        EXPECT_EQ(r.run(r.screen, c.keys), c.returned);
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_EQ(r.screen.currentItem, c.selected);
        EXPECT_EQ(r.screen.items[ChoiceItem].value.text, c.choiceText);
        // The third character tells the options apart: 'V' in "< V >" means index 1, the blank in
        // "<   >" means index 0. Text and index must change together.
        EXPECT_EQ(r.screen.items[ChoiceItem].optionIndex, c.choiceText[2] == 'V' ? 1 : 0);
        if (!c.returned) {
            // The selection is the one item shown in highlight colours.
            for (int i = 0; i < r.screen.itemCount; ++i) {
                const ScreenItem& item = r.screen.items[size_t(i)];
                const int length = static_cast<int>(item.value.text.size());
                EXPECT_EQ(highlighted(r.console, item.value.row, item.value.col, length), i == c.selected) << i;
                // Needed besides the check above: highlighted() is already false when a single
                // cell differs, so a half-repainted value would pass there but fails here.
                if (i != c.selected) {
                    EXPECT_TRUE(normal(r.console, item.value.row, item.value.col, length)) << i;
                }
            }
            // The next move repaints markedItem in normal colours. If it lagged behind
            // currentItem, the old highlight would stay on the screen.
            EXPECT_EQ(r.screen.markedItem, r.screen.currentItem);
        }
        // Esc must end the loop before the Enter behind it is read, which leaves exactly one key
        // in the queue.
        if (c.keys == "\x1b\r") {
            EXPECT_EQ(r.console.pendingKeys(), 1u);
        }
    }
}

// Walks a list of three options past its end, then looks at the colours a callback finds in force.
TEST(ScreenLoopKeys, SpaceShowsTheNewOptionInHighlightAndStepsLongerLists) {
    KeyTableRig r;
    const OptionList three{"<a>", "<b>", "<c>", ""};  // an empty entry ends the list
    // The item keeps only the address of the list, so the list has to outlive the runs below.
    r.screen.items[ChoiceItem].options = &three;
    r.screen.items[ChoiceItem].value.text = "<a>";
    // Four steps from "<a>" visit indexes 1, 2, 0 and 1; the third shows the wrap at the empty
    // entry.
    const char* expected[] = {"<b>", "<c>", "<a>", "<b>"};
    for (const char* text : expected) {
        SCOPED_TRACE(text);
        // Every pass enters the loop anew. The option position survives because it is kept in the
        // item, not in the loop.
        r.run(r.screen, " ");
        EXPECT_EQ(r.console.textAt(3, 30, 3), text);
        EXPECT_TRUE(highlighted(r.console, 3, 30, 3));
    }
    EXPECT_EQ(r.screen.items[ChoiceItem].optionIndex, 1);
    // The callback runs with normal colours in force.
    int text = -1, back = -1;
    // Replaces the recording callback. Both colours start at -1, so the checks also fail if the
    // callback never runs.
    r.screen.items[ChoiceItem].callback = [&](Screen&, const char*) {
        text = r.console.textColor();
        back = r.console.backColor();
    };
    r.run(r.screen, " ");
    // 7 on 0 is the light grey on black that setNormalColors() puts in force.
    EXPECT_EQ(text, 7);
    EXPECT_EQ(back, 0);
}

// Covers labels and values separately: the first three items each have one coordinate at 0 or
// NotDrawn in both cells, and only the fourth can appear.
TEST(ScreenLoopDraw, CellsWithRowOrColumnBelowOneAreNotDrawn) {
    EngineRig r;
    Screen s;
    s.title = "T";
    auto item = [](int labelRow, int labelCol, int valueRow, int valueCol, ItemType type) {
        ScreenItem i;
        i.label = TextCell{static_cast<int8_t>(labelRow), static_cast<int8_t>(labelCol), "LABEL"};
        i.value = TextCell{static_cast<int8_t>(valueRow), static_cast<int8_t>(valueCol), "VALUE"};
        i.type = type;
        return i;
    };
    s.items = {item(0, 5, NotDrawn, NotDrawn, ItemType::Submenu), item(4, 0, 4, NotDrawn, ItemType::Action),
               item(NotDrawn, 9, 0, 9, ItemType::Action), item(6, 3, 6, 20, ItemType::Exit),
               item(7, 3, 7, 20, ItemType::Exit)};
    s.itemCount = 4;  // the last item is beyond the count
    // Each Tab goes round the whole list: from 3 the index reaches the count of 4, wraps to 0, and
    // passes the items without a drawn value until it is back at 3.
    r.run(s, "\t\t");
    // Row 1 is left out because it holds the title; it is searched separately below.
    for (int row = 2; row <= 25; ++row) {
        const std::string text = r.console.rowText(row);
        // The label at column 3 leaves two blanks before it and ends in column 7, so twelve blanks
        // follow up to the value at column 20.
        if (row == 6)
            EXPECT_EQ(text.substr(0, 24), "  LABEL" + std::string(12, ' ') + "VALUE");
        else
            EXPECT_EQ(text, std::string(80, ' ')) << row;
    }
    // The only item with a drawn value is the only one ever selected.
    EXPECT_EQ(s.currentItem, 3);
    EXPECT_TRUE(highlighted(r.console, 6, 20, 5));
    // A cell with row 0 must not slip into the title row either.
    EXPECT_EQ(r.console.rowText(1).find("LABEL"), std::string::npos);
    EXPECT_EQ(r.console.rowText(1).find("VALUE"), std::string::npos);
}

TEST(ScreenLoopDraw, ScreenIsClearedInNormalColoursWhateverWasInForce) {
    EngineRig r;
    r.engine.showStatus(r.screens().mainMenu, "left over");  // highlight colours in force afterwards
    // Neither of the two text colours that normal() and highlighted() accept, so a clear that kept
    // it would fail the check.
    r.console.setTextColor(16);
    r.run(r.screens().mainMenu);
    // Row 25 held the status message, so blanks there show that the old contents were really
    // erased.
    for (int row : {2, 12, 23, 25}) {
        EXPECT_EQ(r.console.rowText(row), std::string(80, ' ')) << row;
        EXPECT_TRUE(normal(r.console, row, 1, 80)) << row;
    }
}

// The column is half of what the 80-column row has left. The prefix takes 39 characters, so "Main
// Menu" makes 48, and (80 - 48) / 2 gives 16. With a 41-character title nothing is left, and the
// text has to start at column 1, not 0.
TEST(ScreenLoopDraw, TitleIsCentredAfterTheModelPrefix) {
    struct Case {
        const char* name;
        uint8_t lastChip;
        std::string title;
        int column;  // where prefix + title starts
    };
    const std::vector<Case> cases = {
        {"8 ports, Main Menu", 0, "Main Menu", 16},
        {"16 ports, Main Menu", 1, "Main Menu", 16},
        {"24 ports, Static MAC Address with its trailing space", 2, "Static MAC Address ", 11},
        {"32 ports, Port Configuration Menu", 3, "Port Configuration Menu", 9},
        {"a title filling the row starts at column 1", 2, std::string(41, 'x'), 1},
    };
    // Indexed by lastChip, so the order has to follow the chip numbers: 2 selects "0824".
    const char* models[] = {"0808", "0816", "0824", "0832"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig r(SwitchSetup().state(), c.lastChip);
        r.screens().mainMenu.title = c.title;
        r.run(r.screens().mainMenu);
        const std::string expected = std::string("Ostrel NXS-") + models[c.lastChip] + " Fast Ethernet Switch - " + c.title;
        EXPECT_EQ(r.console.textAt(1, c.column, static_cast<int>(expected.size())), expected);
        // Nothing lies to the left of a title that starts in column 1.
        if (c.column > 1) {
            EXPECT_EQ(r.console.textAt(1, 1, c.column - 1), std::string(size_t(c.column - 1), ' '));
        }
        EXPECT_TRUE(normal(r.console, 1, c.column, static_cast<int>(expected.size())));
    }
}

TEST(ScreenLoopDraw, FieldSelectionShowsTheUnderlineCursorInsideTheBracket) {
    EngineRig r;
    Screen& s = r.screens().staticMac;
    // With no keys queued the loop draws, selects and then stops at its first read, so the cursor
    // is seen just as the opening selection left it.
    r.run(s);
    EXPECT_EQ(r.console.cursorShape(), CursorUnderline);
    EXPECT_EQ(r.console.cursorRow(), 8);
    // The value starts at column 10 with its bracket; the cursor belongs one column further, on
    // the first character that can be typed over.
    EXPECT_EQ(r.console.cursorCol(), 11);
    EXPECT_TRUE(highlighted(r.console, 8, 10, 4));
    // Selecting an item that is not a field has to hide the cursor that the previous screen left
    // visible.
    r.run(r.screens().mainMenu);
    EXPECT_EQ(r.console.cursorShape(), CursorHidden);
}

TEST(ScreenLoopDraw, FixedItemZeroOpensWithItemOneSelected) {
    EngineRig r;
    Screen& vlan = r.screens().vlanMapping;
    r.run(vlan);
    EXPECT_EQ(vlan.currentItem, 1);
    EXPECT_EQ(vlan.markedItem, 1);
    EXPECT_TRUE(highlighted(r.console, 10, 2, 5));
    EXPECT_EQ(r.console.textAt(7, 20, 4), "[ 1]");
    // Item 0 is still drawn, but in normal colours, since it does not hold the selection.
    EXPECT_TRUE(normal(r.console, 7, 20, 4));
    // Entered again with the selection on the VLAN ID it moves on once, not further.
    vlan.currentItem = 0;
    r.run(vlan);
    EXPECT_EQ(vlan.currentItem, 1);
}

TEST(ScreenLoopSubmenu, EntersRefreshesAndRedrawsTheMenuWithTheEntryStillSelected) {
    EngineRig r;
    CountedScreen counted;
    // Puts the counting screen in place of the engine's screen list, so that refreshes can be told
    // from mere redraws.
    r.engine.setScreens({&counted});
    Screen& menu = r.screens().mainMenu;
    // Port Configuration, a move there, Esc back.
    EXPECT_FALSE(r.run(menu, "\t\t\r\t\x1b"));
    EXPECT_EQ(counted.fills, 2);  // Main Menu start and the submenu start, not the redraw
    EXPECT_EQ(menu.currentItem, 2);
    // The Tab had moved the submenu's selection; leaving with Esc puts it back to item 0, while
    // the menu keeps its own.
    EXPECT_EQ(r.screens().portConfig.currentItem, 0);
    EXPECT_EQ(r.console.textAt(1, 16, 48), "Ostrel NXS-0824 Fast Ethernet Switch - Main Menu");
    EXPECT_EQ(r.console.textAt(7, 25, 18), "Port Configuration");
    EXPECT_TRUE(highlighted(r.console, 7, 25, 18));
    EXPECT_TRUE(normal(r.console, 5, 25, 20));
    EXPECT_EQ(r.console.rowText(8).substr(0, 24), std::string(24, ' '));  // the submenu's rows are gone
    // "H" is the Up key's scan code: the selection moves up.
    r.console.pushKeys("H");
    // Called directly and not through run(), because the key is already queued and the exception
    // itself is the expected end.
    EXPECT_THROW(r.engine.runScreen(menu), KeysExhausted);
    EXPECT_EQ(menu.currentItem, 1);
    EXPECT_TRUE(highlighted(r.console, 6, 25, 21));
    EXPECT_TRUE(normal(r.console, 7, 25, 18));
}

TEST(ScreenLoopSubmenu, ExitOnTheMainMenuReturnsFromTheLoop) {
    EngineRig r;
    Screen& menu = r.screens().mainMenu;
    // Left from item 0 wraps round to EXIT at the end of the menu, and Enter there ends the loop.
    EXPECT_TRUE(r.run(menu, Left + "\r"));
    EXPECT_EQ(menu.currentItem, 0);
    // Help is entered and left; then EXIT.
    EXPECT_TRUE(r.run(menu, "\b\b\r\x1b\t\r"));
    // An empty queue shows that the last Enter was the key that ended the loop, not an earlier
    // one.
    EXPECT_EQ(r.console.pendingKeys(), 0u);
}

// ---------------------------------------------------------------- runDialog

struct DialogRig : EngineRig {
    // The box fills rows 9 to 14, so rows 8 and 15 witness that nothing above or below it is
    // touched.
    DialogRig() {
        // Something of the caller's screen under and around the box.
        for (int row = 8; row <= 15; ++row) {
            console.setTextPosition(row, 1);
            console.writeText(std::string(79, '#'));
        }
    }
    // The answer, or -1 when the keys ran out inside the dialog.
    int ask(const std::string& keys) {
        console.pushKeys(keys);
        try {
            return engine.runDialog(screens().trunkConfirm);
        } catch (const KeysExhausted&) {
            // -1 cannot be mistaken for an answer, and since the exception cuts the dialog short,
            // the box stays on the console for inspection.
            return -1;
        }
    }
};

TEST(RunDialog, AnswersAndErasesTheBox) {
    struct Case {
        const char* name;
        std::string keys;
        int answer;
    };
    // With two answers every move toggles: Tab, Up, Tab, Left goes Yes, No, Yes, No, so Enter
    // answers 0.
    const std::vector<Case> cases = {
        {"Esc answers 0", "\x1b", 0},
        {"Enter on No answers 0", "\r", 0},
        {"Tab, Enter on Yes answers 1", "\t\r", 1},
        {"Right, Enter answers 1", Right + "\r", 1},
        {"Down, Enter answers 1", Down + "\r", 1},
        {"Backspace wraps to Yes", "\b\r", 1},
        {"Up and Left move back", "\t" + Up + "\t" + Left + "\r", 0},
        {"Space and letters are ignored", " xY\t \r", 1},
        {"Esc on Yes still answers 0", "\t\x1b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig r;
        EXPECT_EQ(r.ask(c.keys), c.answer);
        // Resetting the selection makes the dialog open on No the next time, whatever was answered
        // before.
        EXPECT_EQ(r.screens().trunkConfirm.currentItem, 0);
        // The erased area, columns 5 to 75, is wider than the box at 10 to 73. It is left blank,
        // not restored, so whatever the caller had there is gone.
        for (int row = 9; row <= 14; ++row) {
            EXPECT_EQ(r.console.textAt(row, 1, 4), "####") << row;
            EXPECT_EQ(r.console.textAt(row, 5, 71), std::string(71, ' ')) << row;
            EXPECT_TRUE(normal(r.console, row, 5, 71)) << row;
            EXPECT_EQ(r.console.textAt(row, 76, 4), "####") << row;
        }
        EXPECT_EQ(r.console.rowText(8).substr(0, 79), std::string(79, '#'));
        EXPECT_EQ(r.console.rowText(15).substr(0, 79), std::string(79, '#'));
    }
}

TEST(RunDialog, DrawsTheBoxWithTheAnswerSelected) {
    DialogRig r;
    EXPECT_EQ(r.ask("\t"), -1);  // keys ran out while the box is up
    const std::string stars(64, '*');
    const std::string side = "*" + std::string(62, ' ') + "*";
    EXPECT_EQ(r.console.textAt(9, 10, 64), stars);
    EXPECT_EQ(r.console.textAt(10, 10, 64), side);
    EXPECT_EQ(r.console.textAt(11, 10, 64), "* If you apply trunking data, system will reset VLAN setting.  *");
    // These 48 characters end at column 57, directly before the two answers: No at 58 and Yes at
    // 63.
    EXPECT_EQ(r.console.textAt(12, 10, 48), "* Are you sure you want to apply ?" + std::string(14, ' '));
    EXPECT_EQ(r.console.textAt(12, 58, 8), "No   Yes");
    EXPECT_EQ(r.console.textAt(13, 10, 64), side);
    EXPECT_EQ(r.console.textAt(14, 10, 64), stars);
    // Drawing leaves columns 5 to 9 alone; only erasing the box blanks them.
    EXPECT_EQ(r.console.textAt(9, 1, 9), "#########");
    EXPECT_TRUE(highlighted(r.console, 12, 63, 3));
    EXPECT_TRUE(normal(r.console, 12, 58, 2));
}

TEST(DrawItems, RedrawsOverTheConsoleWithoutTitleOrClearing) {
    EngineRig r;
    Screen& s = r.screens().systemConfig;
    s.currentItem = 2;
    r.console.setTextPosition(1, 1);
    r.console.writeText("kept title");
    r.console.setTextPosition(20, 1);
    r.console.writeText("kept text");
    // Highlight colours are put in force first, so the normal items only come out right if
    // drawItems() sets the colours itself.
    r.engine.setHighlightColors();
    r.engine.drawItems(s);
    EXPECT_EQ(r.console.textAt(1, 1, 10), "kept title");
    EXPECT_EQ(r.console.textAt(20, 1, 9), "kept text");
    EXPECT_EQ(r.console.textAt(7, 15, 15), "Aging Control :");
    EXPECT_EQ(r.console.textAt(5, 15, 20), "Software Version :  ");
    EXPECT_EQ(r.console.textAt(5, 50, 4), "1.01");
    EXPECT_TRUE(normal(r.console, 7, 50, 9));
    EXPECT_TRUE(highlighted(r.console, 24, 50, 5));
    // Without the mark, the next move would not know which value to repaint in normal colours.
    EXPECT_EQ(s.markedItem, 2);
    EXPECT_EQ(r.console.textColor(), 7);
    EXPECT_EQ(r.console.backColor(), 0);
}

}  // namespace
}  // namespace morvale::testing
