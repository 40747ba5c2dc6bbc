// Cursor movement (wrapping, SkipFlag, the row-start rules of the grid
// screens) and the status line.
#include "rig/Rig.h"
#include "ui/ModelSetup.h"

namespace morvale::testing {
namespace {

// An engine fitted to a unit of `ports` ports by the model set-up.
struct ModelRig : EngineRig {
    // The number passed to the base is the port count in groups of eight, less one: 8 ports give
    // 0, 16 give 1, 32 give 3. maxVlans has its initial 0 before the body runs, so the set-up
    // works on a live variable of the rig.
    ModelRig(int ports, bool fullDuplex)
        : EngineRig(SwitchSetup(ports).fullDuplex(fullDuplex).state(), uint8_t(ports / 8 - 1)) {
        setupForModel(engine, maxVlans);
    }
    uint8_t maxVlans = 0;
};

// Port Configuration as shown on a page without the Full Duplex row: the
// row's three items gone and the buttons moved up behind Security.
void showPageWithoutDuplexRow(ModelRig& r, uint8_t page) {
    // Copying upwards matters. Items 18 to 21 take over 21 to 24, so item 21 is both a source and
    // a target: it is read in the first step and overwritten in the last. Going downwards would
    // lose the first button.
    Screen& s = r.catalogue.portConfig;
    for (int b = 0; b < 4; ++b) s.items[size_t(18 + b)] = s.items[size_t(21 + b)];
    // The count drops by the three items of the row. The old button records past the new end stay
    // in the array, and the shorter count keeps the cursor from reaching them.
    s.itemCount = static_cast<int16_t>(r.engine.model().savedPortItemCount - 3);
    // The page number is captured by value because the lambda stays in the engine after this
    // function and its parameter are gone.
    r.engine.portPage = [page] { return page; };
}

// Trunk is the counter-example: it runs through the same steps as the other three screens but
// expects a plain step back.
enum class Grid { Port, Vlan, Mac, Trunk };

// The rule replaces the ordinary step to the item before. On Port Configuration with the Full
// Duplex row, going back from button 21 gives 18, the head of that row, and not 20. On VLAN
// Mapping it lands eight items back, as in 17 to 9, because a row holds eight ports.
TEST(CursorRowStart, BackwardFromTheFirstButtonSelectsTheStartOfTheLastRow) {
    struct Case {
        const char* name;
        int ports;
        bool fullDuplex;
        Grid grid;
        int page;  // Port Configuration page shown; >0 without the Full Duplex row
        int start;
        std::string keys;
        int selected;
        // The fixed screen position guards against an index that is right by number but points at
        // another cell after the model set-up has moved items.
        int row, col;  // the newly selected value cell
    };
    // A std::string rather than a literal, so that bs + bs in the table joins two key presses.
    const std::string bs = "\b";
    // The first button has index 21 when the Full Duplex row is there and 18 when the model or the
    // page lacks it, so the start differs between cases. With two Backspaces the path is 21, 18,
    // 17: the second step begins on an ordinary item and goes back by one.
    const std::vector<Case> cases = {
        {"8 ports, Full Duplex row: APPLY back to its header", 8, true, Grid::Port, 0, 21, bs, 18, 10, 24},
        {"8 ports, no Full Duplex: APPLY back to the Security header", 8, false, Grid::Port, 0, 18, bs, 9, 9, 24},
        {"8 ports: the rule applies once; the next step goes on normally", 8, true, Grid::Port, 0, 21, bs + bs, 17,
         9, 75},
        {"16 ports, page 0 with Full Duplex: PREPAGE back to its header", 16, true, Grid::Port, 0, 21, bs, 18, 10, 24},
        {"16 ports, Left acts the same", 16, true, Grid::Port, 0, 21, Left, 18, 10, 24},
        {"24 ports, no Full Duplex: PREPAGE back to Security", 24, false, Grid::Port, 0, 18, bs, 9, 9, 24},
        {"24 ports, Full Duplex but page 1: PREPAGE back to Security", 24, true, Grid::Port, 1, 18, bs, 9, 9, 24},
        {"32 ports, page 3", 32, true, Grid::Port, 3, 18, bs, 9, 9, 24},
        {"16 ports, page 0 row: from NEXTPAGE no rule", 16, true, Grid::Port, 0, 22, bs, 21, 24, 30},
        {"VLAN, 8 ports: PREVIOUS back to port 1", 8, true, Grid::Vlan, 0, 9, bs, 1, 10, 2},
        {"VLAN, 16 ports: PREVIOUS back to port 9", 16, true, Grid::Vlan, 0, 17, bs, 9, 13, 2},
        {"VLAN, 16 ports: Up on PREVIOUS too", 16, true, Grid::Vlan, 0, 17, Up, 9, 13, 2},
        {"VLAN, 32 ports: PREVIOUS back to port 25", 32, true, Grid::Vlan, 0, 33, bs, 25, 19, 2},
        {"Static MAC: APPLY back to the left port field of row 17", 24, true, Grid::Mac, 0, 40, bs, 36, 17, 10},
        {"Trunk Port Assignment has no rule", 24, true, Grid::Trunk, 0, 6, bs, 5, 16, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig r(c.ports, c.fullDuplex);
        Screen& s = c.grid == Grid::Port   ? r.catalogue.portConfig
                    : c.grid == Grid::Vlan ? r.catalogue.vlanMapping
                    : c.grid == Grid::Mac  ? r.catalogue.staticMac
                                           : r.catalogue.trunkPorts;
        // This must come after the model set-up in the rig's constructor, since it shifts the
        // items and reads the saved item count which that set-up leaves behind.
        if (c.page > 0) showPageWithoutDuplexRow(r, uint8_t(c.page));
        s.currentItem = static_cast<int16_t>(c.start);
        // A copy taken before the keys run keeps the button's own position and text length for the
        // last check, whatever the run does to the screen record.
        const ScreenItem button = s.items[size_t(c.start)];
        r.run(s, c.keys);
        EXPECT_EQ(s.currentItem, c.selected);
        // The marked item has to follow the current one. If the two parted, the highlight on the
        // screen would no longer tell which item the keys act on.
        EXPECT_EQ(s.markedItem, c.selected);
        const ScreenItem& selected = s.items[size_t(c.selected)];
        EXPECT_EQ(selected.value.row, c.row);
        EXPECT_EQ(selected.value.col, c.col);
        EXPECT_TRUE(selectedAt(r.console, selected));
        // The button that was left must have lost its highlight over the full width of its text,
        // or two items would look selected.
        EXPECT_TRUE(normal(r.console, button.value.row, button.value.col, int(button.value.text.size())));
    }
}

// Each case sets a start item, sends keys and looks at where the cursor ends. Wrapping and
// skipping work together: on VLAN Mapping, Tab on the last item wraps to 0, the VLAN ID, which
// cannot be selected, and so goes on to 1.
TEST(CursorMove, WrapsAndPassesOverItemsThatCannotBeSelected) {
    struct Case {
        const char* name;
        // A function and not a reference, because each case builds its own rig and the screen does
        // not exist until then. The lambdas below capture nothing, so they convert to this pointer
        // type.
        Screen& (*screen)(ScreenCatalogue&);
        int ports;  // 0: the built record
        int start;
        std::string keys;
        int selected;
    };
    auto menu = [](ScreenCatalogue& c) -> Screen& { return c.mainMenu; };
    auto vlan = [](ScreenCatalogue& c) -> Screen& { return c.vlanMapping; };
    auto system = [](ScreenCatalogue& c) -> Screen& { return c.systemConfig; };
    auto factory = [](ScreenCatalogue& c) -> Screen& { return c.factoryReset; };
    auto help = [](ScreenCatalogue& c) -> Screen& { return c.help; };
    auto mac = [](ScreenCatalogue& c) -> Screen& { return c.staticMac; };
    // With 16 ports, EXIT is item 20 and not 36 as in the built record. Backspace from item 1
    // therefore passes 0 and wraps to 20, and Left goes on to 19. On Factory Reset three Tabs from
    // 0 visit 1, 0 and 1.
    const std::vector<Case> cases = {
        {"Main Menu: Tab on EXIT selects item 0", menu, 0, 8, "\t", 0},
        {"Main Menu: Backspace on item 0 selects EXIT", menu, 0, 0, "\b", 8},
        {"VLAN Mapping: Tab on EXIT skips the VLAN ID", vlan, 0, 36, "\t", 1},
        {"VLAN Mapping, 16 ports: Tab on EXIT skips the VLAN ID", vlan, 16, 20, Right, 1},
        {"VLAN Mapping, 16 ports: EXIT is the last item", vlan, 16, 1, "\b" + Left, 19},
        {"System Configuration: Backspace on Aging Control wraps to EXIT", system, 0, 0, "\b", 3},
        {"System Configuration: the version lines are never selected", system, 0, 3, "\t\t", 1},
        {"Factory Reset: No and Yes only", factory, 0, 0, "\t\t\t", 1},
        {"Help: Tab on EXIT selects PREPAGE", help, 0, 2, "\t", 0},
        {"Help: Backspace on PREPAGE selects EXIT", help, 0, 0, "\b", 2},
        {"Static MAC: from the last MAC field to APPLY", mac, 0, 39, "\t", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig r;
        uint8_t maxVlans = 0;
        if (c.ports) {
            // The chip number goes in before the set-up is called, as in ModelRig: 16 ports give
            // 16 / 8 - 1 = 1. With 0 ports both steps are left out and the screen keeps its built
            // items.
            r.link.images.lastChip = uint8_t(c.ports / 8 - 1);
            setupForModel(r.engine, maxVlans);
        }
        Screen& s = c.screen(r.catalogue);
        s.currentItem = static_cast<int16_t>(c.start);
        r.run(s, c.keys);
        EXPECT_EQ(s.currentItem, c.selected);
        EXPECT_TRUE(selectedAt(r.console, s.items[size_t(c.selected)]));
    }
}

TEST(CursorMove, SkipFlagOnAgingTimeIsPassedBothWays) {
    EngineRig r;
    Screen& s = r.catalogue.systemConfig;
    // Or-ing the flag in leaves the item's other flags as they were, so the change in cursor
    // movement comes from this bit alone.
    s.items[SystemConfigItem::AgingTime].flags |= SkipFlag;
    r.run(s, "\t");
    EXPECT_EQ(s.currentItem, SystemConfigItem::Apply);
    EXPECT_TRUE(normal(r.console, 8, 50, 4));
    // The current item carries over between runs, so this Backspace starts on Apply and must pass
    // the flagged field in the other direction.
    r.run(s, "\b");
    EXPECT_EQ(s.currentItem, SystemConfigItem::AgingControl);
    // Cleared again, the field is reached.
    s.items[SystemConfigItem::AgingTime].flags &= static_cast<uint16_t>(~SkipFlag);
    r.run(s, "\t");
    EXPECT_EQ(s.currentItem, SystemConfigItem::AgingTime);
}

TEST(CursorMove, CursorShapeFollowsTheSelection) {
    EngineRig r;
    Screen& s = r.catalogue.staticMac;
    // Tab goes from the port field to the MAC field beside it. An entry field gets an underline
    // cursor on the first character after its opening bracket, here column 21.
    r.run(s, "\t");
    EXPECT_EQ(r.console.cursorShape(), CursorUnderline);
    EXPECT_EQ(r.console.cursorRow(), 8);
    EXPECT_EQ(r.console.cursorCol(), 21);
    EXPECT_EQ(r.console.textColor(), 0);  // highlight colours stay in force
    EXPECT_EQ(r.console.backColor(), 7);
    // Jumping to the last MAC field puts APPLY one Tab away. A button takes no typing, so the
    // cursor is hidden, and the field left behind loses its highlight over 19 columns: 17
    // characters and two brackets.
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
        // The marker fills columns 75 to 79. It lies just past the 74 columns that the status line
        // blanks and stops short of column 80, the last cell of the screen.
        console.setTextPosition(25, 75);
        console.writeText("zzzzz");  // columns beyond the blanking
    }
    Screen& screen() { return catalogue.staticMac; }
    // Showing or clearing a message moves the cursor to row 25 and changes colours. Both must be
    // put back, since whatever is drawn or typed next relies on the cursor standing in the
    // selected field.
    void cursorOnSelection() const {
        EXPECT_EQ(console.cursorRow(), 8);
        EXPECT_EQ(console.cursorCol(), 11);
        EXPECT_EQ(console.textColor(), 0);
        EXPECT_EQ(console.backColor(), 7);
        EXPECT_FALSE(console.blinking());
    }
};

// The column is half of what 80 columns leave over, rounded down. "OK !" has 4 characters, so (80
// - 4) / 2 = 38; "Apply data fail !" has 17, so 63 / 2 gives 31.
TEST(StatusLine, MessagesAreCentredInBlinkingBlackOnLightGrey) {
    struct Case {
        std::string message;
        int column;
    };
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
        // Blinking must begin exactly at the message: the blanks to its left keep the normal
        // colours.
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
    // The shorter message must leave nothing of the longer one: 37 blanks, 4 characters and 33
    // blanks make up the 74 columns.
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(37, ' ') + "OK !" + std::string(33, ' '));
    // Columns 31 to 37 held the start of the first message and lie left of the second, so their
    // blinking colours must be gone as well as their text.
    EXPECT_TRUE(normal(r.console, 25, 31, 7));
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Apply data fail !", "OK !"}));
}

TEST(StatusLine, ClearBlanksSeventyFourColumnsAndLeavesHighlightColours) {
    StatusRig r;
    r.engine.showStatus(r.screen(), "Applying.......");
    // Normal colours are set first so that the highlight colours checked at the end can come from
    // clearStatus and not be left over from showStatus.
    r.engine.setNormalColors();
    r.engine.clearStatus(r.screen());
    EXPECT_FALSE(r.engine.statusShown());
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
    EXPECT_TRUE(normal(r.console, 25, 1, 74));
    EXPECT_EQ(r.console.textAt(25, 75, 5), "zzzzz");
    r.cursorOnSelection();
    EXPECT_FALSE(r.console.lastCellWritten());
}

TEST(StatusLine, AnOverlongMessageNeverReachesTheLastCell) {
    StatusRig r;
    // A hundred characters are more than a row holds. The message has to be cut before column 80,
    // because writing the last cell of the screen can make a console scroll.
    const std::string message(100, 'm');
    r.engine.showStatus(r.screen(), message);
    EXPECT_FALSE(r.console.lastCellWritten());
    EXPECT_EQ(r.console.textAt(25, 80, 1), " ");
    // Row 24 is compared up to column 49 because APPLY starts at column 50 on this screen.
    EXPECT_EQ(r.console.rowText(24).substr(0, 49), std::string(49, ' '));  // nothing scrolled or wrapped
    r.cursorOnSelection();
}

}  // namespace
}  // namespace morvale::testing
