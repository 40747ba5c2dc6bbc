// Port Configuration: page layouts, page turns, grid movement, the security
// check against the static MAC table, and APPLY.
#include <gtest/gtest.h>

#include "rig/Rig.h"

namespace morvale::testing {
namespace {

// The tests compare status messages as whole strings, so the missing space after the colon and the
// exact punctuation here have to match what the program shows.
constexpr const char* NoMacMessage = "Error:No static MAC address,can't enable security.";

// Value column of port column k (1..8) of the grid.
int cellColumn(int k) { return 33 + 6 * (k - 1); }

// The utility on a switch, with the Port Configuration screen at hand.
struct PortConfigRig : Rig {
    using Rig::Rig;
    using Rig::run;
    // Returned by reference, so a test reads itemCount from the same screen object that run() has
    // just driven.
    Screen& screen() { return screens().portConfig; }
    // Keys a test has already queued on the console are consumed before the ones passed here,
    // which is how the tests mix scan codes with characters. Declaring this overload would hide
    // the base's run, so the using declaration above keeps run(screen) callable for other screens
    // such as Factory Reset.
    void run(const std::string& keys = "") { Rig::run(screen(), keys); }
};

// ---------------------------------------------------------------- layouts

struct LayoutCase {
    const char* name;
    int ports;
    bool fullDuplex;
    // Kept apart from fullDuplex, the input, because this is what the screen is expected to show
    // for it.
    bool duplexRow;
    // Expected for units of more than one chip, since a page shows the eight ports of one chip.
    bool pageButtons;
};

// Checks the fixed texts for each mix of size and sense line. Absent parts are compared with
// blanks of the same width, so leftovers of a row or button that should not be there fail the test
// too.
TEST(PortConfigLayout, MatchesTheModelOnEntry) {
    const LayoutCase cases[] = {
        {"8 ports with full duplex", 8, true, true, false},
        {"8 ports, sense line 1", 8, false, false, false},
        {"24 ports with full duplex", 24, true, true, true},
        {"16 ports, sense line 1", 16, false, false, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        PortConfigRig r(SwitchSetup(c.ports).fullDuplex(c.fullDuplex));
        ASSERT_TRUE(r.start());
        // Backspace from item 0 wraps to the last item. The highlight check at the end expects
        // APPLY after two steps whether or not the page buttons exist, because they come before
        // APPLY in the item order.
        r.run("\b\b");  // EXIT, then APPLY: no page buttons in between on one chip
        MemoryConsole& con = r.console;
        EXPECT_EQ(con.textAt(6, 22, 10), "Port 1-8  ");
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(con.textAt(6, cellColumn(k), 5), "  " + std::to_string(k) + "  ");
        EXPECT_EQ(con.textAt(8, 1, 15), "Flow Control : ");
        EXPECT_EQ(con.textAt(9, 1, 11), "Security : ");
        EXPECT_EQ(con.textAt(10, 1, 14), c.duplexRow ? "Full Duplex : " : std::string(14, ' '));
        // Column 39 is cellColumn(2), the second of the two full-duplex cells: 33 + 6 x 1.
        EXPECT_EQ(con.textAt(10, 39, 5), c.duplexRow ? On : "     ");  // built-in defaults: full duplex on
        EXPECT_EQ(con.textAt(10, 45, 5), "     ");                      // only two full-duplex cells
        EXPECT_EQ(con.textAt(24, 30, 7), c.pageButtons ? "PREPAGE" : "       ");
        EXPECT_EQ(con.textAt(24, 40, 8), c.pageButtons ? "NEXTPAGE" : "        ");
        EXPECT_EQ(con.textAt(24, 50, 5), "APPLY");
        EXPECT_EQ(con.textAt(24, 60, 4), "EXIT");
        EXPECT_TRUE(highlighted(con, 24, 50));
    }
}

// ---------------------------------------------------------------- grid movement

struct MoveCase {
    const char* name;
    int ports;
    bool fullDuplex;
    int tabs;               // Tabs from item 0 before the moves
    std::vector<uint8_t> scans;  // Up / Down keys
    int row, col;           // where the selection ends
};

// The Tab counts follow the item order: 0 flow header, 1-8 flow cells, 9 security header, 10-17
// security cells, then with full duplex 18 its header and 19-20 its cells, then the buttons. So
// PREPAGE is item 21 with the Full Duplex row and 18 without it, and on one chip APPLY takes that
// place. A change to the order shifts the counts in nearly every test here.
TEST(PortConfigGrid, UpAndDownMoveByRowsAndColumns) {
    constexpr uint8_t Up = Scan::Up, Down = Scan::Down;
    const MoveCase cases[] = {
        {"down from the flow header to the security header", 24, true, 0, {Down}, 9, 24},
        {"down from port 5 to its security cell", 24, true, 5, {Down}, 9, cellColumn(5)},
        {"down from security port 5: no full-duplex cell there, first button", 24, true, 5, {Down, Down}, 24, 30},
        {"down twice from port 2 reaches its full-duplex cell", 24, true, 2, {Down, Down}, 10, cellColumn(2)},
        {"down from the last row reaches PREPAGE", 24, true, 2, {Down, Down, Down}, 24, 30},
        {"up from a full-duplex cell to the security row", 24, true, 20, {Up}, 9, cellColumn(2)},
        {"up from a security cell to the flow row", 24, true, 11, {Up}, 8, cellColumn(2)},
        {"up from the top row reaches EXIT", 24, true, 3, {Up}, 24, 60},
        {"up from PREPAGE starts the last row", 24, true, 21, {Up}, 10, 24},
        {"sense line 1: down from security goes to PREPAGE", 24, false, 13, {Down}, 24, 30},
        {"sense line 1: up from PREPAGE starts the security row", 24, false, 18, {Up}, 9, 24},
        {"8 ports without full duplex: down from security port 8 reaches APPLY", 8, false, 17, {Down}, 24, 50},
        {"8 ports with full duplex: down from security port 1 to full duplex", 8, true, 10, {Down}, 10, cellColumn(1)},
        {"8 ports with full duplex: down from full duplex reaches APPLY", 8, true, 19, {Down}, 24, 50},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        PortConfigRig r(SwitchSetup(c.ports).fullDuplex(c.fullDuplex));
        ASSERT_TRUE(r.start());
        // Tabs go in first, so the selection stands on the starting item before the Up and Down
        // scan codes are read.
        r.console.pushKeys(repeat('\t', c.tabs));
        for (uint8_t s : c.scans) r.console.pushScan(s);
        r.run();
        EXPECT_TRUE(highlighted(r.console, c.row, c.col));
        // Exactly one value cell is highlighted: the old selection was restored.
        int marked = 0;
        // Starts at row 8, the flow row, and ends at the button row, so the scan covers each place
        // a selection can stand.
        for (int row = 8; row <= 24; ++row)
            for (int col = 1; col <= 80; ++col) marked += highlighted(r.console, row, col) ? 1 : 0;
        // A button's highlight is as wide as its caption, found as the first blank in eight
        // characters: "APPLY   " gives 5 and "PREPAGE " gives 7. An eight-letter caption such as
        // NEXTPAGE has no blank there, so find returns npos, which becomes negative as an int and
        // is taken as 8 below. Grid cells are five wide.
        const int width = c.row == 24 ? static_cast<int>(r.console.textAt(24, c.col, 8).find(' ')) : 5;
        EXPECT_EQ(marked, width < 0 ? 8 : width);
        // No grid move touches an option.
        EXPECT_EQ(r.console.textAt(8, 24, 5), Off);
    }
}

// ---------------------------------------------------------------- page turns

struct TurnCase {
    const char* name;
    std::string keys;  // after port 1's full duplex was turned off and NEXTPAGE selected
    int page;
    bool duplexRow;
    int selectedCol;  // the highlighted button on row 24
    int itemCount;
};

// NEXTPAGE is item 22 while the Full Duplex row is shown and 19 without it, so a turn that changes
// the layout has to renumber the selection. If the number were kept, item 22 would lie past the
// end of page 1's 22 items (0..21).
TEST(PortConfigPages, TurnsKeepTheSelectionOnTheButtonPressed) {
    const TurnCase cases[] = {
        {"no turn yet", "", 0, true, 40, 25},
        {"NEXTPAGE from page 0 removes the Full Duplex row", "\r", 1, false, 40, 22},
        {"NEXTPAGE from page 1", "\r\r", 2, false, 40, 22},
        {"NEXTPAGE on the last page changes nothing", "\r\r\r", 2, false, 40, 22},
        {"PREPAGE from page 2", "\r\r\r\b\r", 1, false, 30, 22},
        {"PREPAGE back to page 0 restores the row", "\r\r\r\b\r\r", 0, true, 30, 25},
        {"PREPAGE on page 0 changes nothing", "\r\r\r\b\r\r\r", 0, true, 30, 25},
        {"the buttons follow the restored row", "\r\r\r\b\r\r\t\t", 0, true, 50, 25},
        {"the buttons follow the security row", "\r\t", 1, false, 50, 22},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        PortConfigRig r(SwitchSetup(24));
        ASSERT_TRUE(r.start());
        // 19 Tabs reach port 1's full-duplex cell, the space turns it off, and three more Tabs go
        // from 19 to 22, NEXTPAGE. The case's own keys start there.
        r.run(repeat('\t', 19) + " \t\t\t" + c.keys);
        MemoryConsole& con = r.console;
        EXPECT_EQ(r.app.ports.portPage, c.page);
        const char* captions[] = {"Port 1-8  ", "Port 9-16 ", "Port 17-24"};
        EXPECT_EQ(con.textAt(6, 22, 10), captions[c.page]);
        for (int k = 1; k <= 8; ++k) {
            const int port = c.page * 8 + k;
            EXPECT_EQ(con.textAt(6, cellColumn(k), 5), (port < 10 ? "  " : " ") + std::to_string(port) + "  ");
        }
        if (c.duplexRow) {
            EXPECT_EQ(con.textAt(10, 1, 14), "Full Duplex : ");
            EXPECT_EQ(con.textAt(10, 24, 5), On);   // a cell change leaves its header alone
            // The change was never applied, so finding it after turning away and back shows that
            // page turns keep pending edits.
            EXPECT_EQ(con.textAt(10, 33, 5), Off);  // as last set on page 0
            EXPECT_EQ(con.textAt(10, 39, 5), On);
        } else {
            // 45 columns take in the label, the header at 24 and both cells, the last of which
            // ends at column 43.
            EXPECT_EQ(con.textAt(10, 1, 45), std::string(45, ' '));
        }
        // Checks the other three buttons as well, so a highlight left behind on the button's
        // former place is caught.
        for (int col : {30, 40, 50, 60}) EXPECT_EQ(highlighted(con, 24, col), col == c.selectedCol) << col;
        EXPECT_EQ(r.screen().itemCount, c.itemCount);
        EXPECT_EQ(con.textAt(24, 30, 7), "PREPAGE");
        EXPECT_EQ(con.textAt(24, 40, 8), "NEXTPAGE");
    }
}

TEST(PortConfigPages, EachPageShowsItsOwnChip) {
    // Flow control on for port 9 (chip 1, k 0) and port 24 (chip 2, k 7) only.
    const struct {
        const char* keys;
        const char* port1;
        const char* port8;
    } cases[] = {{"", Off, Off}, {"\r", On, Off}, {"\r\r", Off, On}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The first register byte of port k is at 0x20 + 2k, so k 7 is at 0x2E, and bit 0 is flow
        // control. Using opposite ends of two chips makes a mixed-up chip or a reversed port order
        // visible.
        PortConfigRig r(SwitchSetup(24).set({{1, 0x20, 0x01}, {2, 0x2E, 0x01}}));
        ASSERT_TRUE(r.start());
        // Three Backspaces from item 0 go over EXIT and APPLY to NEXTPAGE, and each Enter then
        // turns one page.
        r.run(std::string("\b\b\b") + c.keys);
        EXPECT_EQ(r.console.textAt(8, cellColumn(1), 5), c.port1);
        EXPECT_EQ(r.console.textAt(8, cellColumn(8), 5), c.port8);
    }
}

TEST(PortConfigPages, PageSurvivesLeavingAndFactoryResetGoesBackToPageZero) {
    PortConfigRig r(SwitchSetup(24));
    ASSERT_TRUE(r.start());
    MemoryConsole& con = r.console;
    r.run("\b\b\b\r\r\x1b");  // to page 2, then Esc
    EXPECT_EQ(r.app.ports.portPage, 2);

    r.run();
    EXPECT_EQ(con.textAt(6, 22, 10), "Port 17-24");
    EXPECT_EQ(con.textAt(6, cellColumn(1), 5), " 17  ");
    EXPECT_EQ(con.textAt(10, 1, 45), std::string(45, ' '));
    EXPECT_EQ(con.textAt(24, 30, 7), "PREPAGE");
    // The layout of page 2: Backspace from item 0 reaches EXIT, APPLY, NEXTPAGE, PREPAGE, then the security header.
    r.run("\b\b\b\b\b");
    EXPECT_TRUE(highlighted(con, 9, 24));

    r.console.pushKeys("\t\r");  // Yes on Factory Reset
    // Runs a different screen on the same rig, so the page held in the shared port state is what
    // links the reset to the next entry.
    r.run(r.screens().factoryReset);
    EXPECT_EQ(r.app.ports.portPage, 0);
    r.run();
    EXPECT_EQ(con.textAt(6, 22, 10), "Port 1-8  ");
    EXPECT_EQ(con.textAt(10, 1, 14), "Full Duplex : ");
    EXPECT_EQ(r.screen().itemCount, 25);
}

TEST(PortConfigPages, EntryBuildsTheLayoutOfThePageHeld) {
    // Whatever left the page where it is, the screen opens in its layout.
    const struct {
        int page;
        const char* caption;
        bool duplexRow;
        int itemCount;
    } cases[] = {{1, "Port 9-16 ", false, 22}, {2, "Port 17-24", false, 22}, {0, "Port 1-8  ", true, 25}};
    // One rig serves all the cases on purpose: pages 1 and 2 must drop the Full Duplex row and
    // page 0, coming last, must bring it back on the same screen object.
    PortConfigRig r(SwitchSetup(24));
    ASSERT_TRUE(r.start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        // Sets the page directly instead of through the buttons, so no page turn has prepared the
        // layout and the entry code must build it.
        r.app.ports.portPage = static_cast<uint8_t>(c.page);
        // Four Backspaces reach PREPAGE in either layout: 25 - 4 = 21 with the Full Duplex row, 22
        // - 4 = 18 without.
        r.run("\b\b\b\b");  // EXIT, APPLY, NEXTPAGE, PREPAGE
        EXPECT_EQ(r.console.textAt(6, 22, 10), c.caption);
        EXPECT_EQ(r.console.textAt(10, 1, 14), c.duplexRow ? "Full Duplex : " : std::string(14, ' '));
        EXPECT_EQ(r.screen().itemCount, c.itemCount);
        EXPECT_TRUE(highlighted(r.console, 24, 30));
        r.run("\x1b");
    }
}

// ---------------------------------------------------------------- fill

struct FillCase {
    const char* name;
    std::vector<ChipByte> bytes;
    const char* flowHeader;
    const char* securityHeader;
    const char* duplexHeader;
    const char* duplexPort1;
};

// A row header is On when its bit is set for all eight ports of the page's chip. For full duplex
// this includes ports 3 to 8, which have no cell: clearing bit 0 at 0x2F, the second byte of port
// 8, turns the header off while both visible cells stay On.
TEST(PortConfigFill, HeadersShowWhetherTheWholeRowIsSet) {
    std::vector<ChipByte> allFlow, sevenSecure, allSecure;
    for (unsigned k = 0; k < 8; ++k) {
        allFlow.push_back({0, 0x20 + 2 * k, 0x01});
        // The second byte of a port holds full duplex in bit 0 and security in bit 6. 0x4F is the
        // default 0x0F with security added, so the full-duplex header stays On in these cases.
        allSecure.push_back({0, 0x21 + 2 * k, 0x4F});
        if (k < 7) sevenSecure.push_back({0, 0x21 + 2 * k, 0x4F});
    }
    const FillCase cases[] = {
        {"built-in defaults: full duplex on everywhere", {}, Off, Off, On, On},
        {"one odd byte with bit 0 clear turns the full-duplex header off", {{0, 0x2F, 0x0E}}, Off, Off, Off, On},
        {"port 1 without full duplex", {{0, 0x21, 0x0E}}, Off, Off, Off, Off},
        {"every flow-control bit set", allFlow, On, Off, On, On},
        {"seven of eight security bits", sevenSecure, Off, Off, On, On},
        {"every security bit set", allSecure, Off, On, On, On},
        {"chip 1 alone does not count for page 0", {{1, 0x2F, 0x0E}}, Off, Off, On, On},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Sixteen ports give two chips, which the last case needs: it clears the bit for port 16
        // and expects page 0 not to notice.
        PortConfigRig r(SwitchSetup(16).set(c.bytes));
        ASSERT_TRUE(r.start());
        r.run();
        EXPECT_EQ(r.console.textAt(8, 24, 5), c.flowHeader);
        EXPECT_EQ(r.console.textAt(9, 24, 5), c.securityHeader);
        EXPECT_EQ(r.console.textAt(10, 24, 5), c.duplexHeader);
        EXPECT_EQ(r.console.textAt(10, 33, 5), c.duplexPort1);
        EXPECT_EQ(r.console.textAt(10, 39, 5), On);
    }
}

TEST(PortConfigFill, UnappliedChangesAreDroppedOnLeaving) {
    PortConfigRig r(SwitchSetup(16));
    ASSERT_TRUE(r.start());
    r.run("\t \x1b");  // flow control of port 1 on, then Esc
    // Entering again has to fill the cells from the stored values, not from what the screen last
    // showed. The check after it shows that the chip was not written either.
    r.run();
    EXPECT_EQ(r.console.textAt(8, cellColumn(1), 5), Off);
    EXPECT_EQ(r.chip(0)[0x20] & 0x01, 0);
}

// ---------------------------------------------------------------- security and static MAC entries

TEST(PortConfigSecurity, HeaderKeepsOnlyPortsWithStaticMacEntries) {
    PortConfigRig r(SwitchSetup(24).staticMacs({{1, 1, 0x22}, {4, 4, 0x55}, {12, 12, 0x0C}}));  // ports 2, 5 and 13
    ASSERT_TRUE(r.start());
    const uint32_t before = r.clock.secondsOfDay();
    r.console.pushScan(Scan::Down);  // to the security header
    r.console.pushKeys(" ");
    // From the security header, item 9, 14 Tabs lead to item 23, APPLY.
    r.run(repeat('\t', 14) + "\r");  // then APPLY
    MemoryConsole& con = r.console;
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(con.textAt(9, cellColumn(k), 5), (k == 2 || k == 5) ? On : Off);
    }
    // Two of eight ports are secure, so the header itself falls back to Off although the space was
    // pressed on it.
    EXPECT_EQ(con.textAt(9, 24, 5), Off);
    EXPECT_EQ(con.statusMessages(), (std::vector<std::string>{NoMacMessage, "Applying.......", "OK !"}));
    EXPECT_GE(r.clock.secondsOfDay() - before, 3u);  // the refusal's two seconds and the outcome's one
    EXPECT_EQ(con.textAt(25, 1, 74), std::string(74, ' '));

    // APPLY stored exactly those two.
    const auto chip0 = r.chip(0);
    for (unsigned k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // 0x4F is 0x0F with bit 6, security, set. Ports that were refused must keep the default
        // byte, not merely show Off on the screen.
        EXPECT_EQ(chip0[0x21 + 2 * k], (k == 1 || k == 4) ? 0x4F : 0x0F);
    }
}

TEST(PortConfigSecurity, RefusalWaitsTwoSecondsWithTheHeaderSelected) {
    PortConfigRig r(SwitchSetup(24).staticMacs({{1, 1, 0x22}}));
    ASSERT_TRUE(r.start());
    const uint32_t before = r.clock.secondsOfDay();
    const uint64_t beforeMs = r.clock.nowMs();
    r.console.pushScan(Scan::Down);
    r.run(" ");
    EXPECT_EQ(r.console.statusMessages(), std::vector<std::string>{NoMacMessage});
    // A difference of 2 in whole seconds can come from little more than one second of time, for
    // example from 10.9 to 12.0. The millisecond check that follows sets the upper limit, so the
    // wait cannot silently grow to three seconds.
    EXPECT_GE(r.clock.secondsOfDay() - before, 2u);
    EXPECT_LT(r.clock.nowMs() - beforeMs, 3000u);
    EXPECT_TRUE(highlighted(r.console, 9, 24));
    EXPECT_EQ(r.console.textAt(9, 24, 5), Off);
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
}

TEST(PortConfigSecurity, HeaderWithEveryPortKnownActsOnTheWholeRow) {
    std::vector<MacEntry> entries;
    // The last address byte is p + 1 because 0 would give port 1 an all-zero address, which does
    // not count as an entry.
    for (uint8_t p = 0; p < 8; ++p) entries.push_back({p, p, static_cast<uint8_t>(p + 1)});
    const SwitchSetup everyPortKnown = SwitchSetup(8).staticMacs(entries);
    const struct {
        const char* keys;
        const char* cells;
    } cases[] = {{" ", On}, {"  ", Off}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PortConfigRig r(everyPortKnown);
        ASSERT_TRUE(r.start());
        r.console.pushScan(Scan::Down);
        r.run(c.keys);
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(r.console.textAt(9, cellColumn(k), 5), c.cells) << k;
        EXPECT_EQ(r.console.textAt(9, 24, 5), c.cells);
        EXPECT_EQ(r.console.textAt(8, cellColumn(1), 5), Off);
        EXPECT_TRUE(r.console.statusMessages().empty());
    }
}

struct CellCase {
    const char* name;
    int page;
    int column;
    bool allowed;
};

// The table holds 0-based port numbers for the whole unit, so a cell's port is page x 8 + column -
// 1. Page 2, column 2 gives 17, which is listed. Page 2, column 3 gives 18, which is not, though a
// lookup by column alone would find the entry for 2 and wrongly allow it.
TEST(PortConfigSecurity, CellIsAllowedOnlyForItsOwnPort) {
    // Ports 18 and 3 have addresses, port 20's entry is all zero.
    const SwitchSetup withEntries = SwitchSetup(24).staticMacs({{17, 17, 0x18}, {2, 2, 0x03}, {19, 19, 0x00}});
    const CellCase cases[] = {
        {"port 18 on page 2", 2, 2, true},
        {"port 19 on page 2: the entry for port 3 does not count", 2, 3, false},
        {"port 3 on page 0", 0, 3, true},
        {"port 20: an all-zero address does not count", 2, 4, false},
        {"port 11 on page 1", 1, 3, false},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.name);
        PortConfigRig r(withEntries);
        ASSERT_TRUE(r.start());
        // NEXTPAGE (item 22 on page 0, 19 on the others) is three items before item 0.
        const int item = 9 + c.column;
        // The three Tabs undo the three Backspaces whichever layout the turns end in: 22 + 3 wraps
        // to 0 with 25 items, and 19 + 3 wraps to 0 with 22. The remaining Tabs then count from
        // item 0 to the cell.
        r.console.pushKeys("\b\b\b" + repeat('\r', c.page) + repeat('\t', 3 + item) + " ");
        // Then a flow-control cell, which is never checked.
        r.console.pushScan(Scan::Up);
        r.run(" ");
        EXPECT_EQ(r.console.textAt(9, cellColumn(c.column), 5), c.allowed ? On : Off);
        EXPECT_EQ(r.console.statusMessages(),
                  c.allowed ? std::vector<std::string>{} : std::vector<std::string>{NoMacMessage});
        EXPECT_EQ(r.console.textAt(8, cellColumn(c.column), 5), On);
        // Moving up must take the highlight along after a refusal as well as after an accepted
        // change.
        EXPECT_TRUE(highlighted(r.console, 8, cellColumn(c.column)));
        EXPECT_FALSE(highlighted(r.console, 9, cellColumn(c.column)));
    }
}

struct LookupCase {
    const char* name;
    uint8_t marker;
    std::vector<MacEntry> entries;  // written from 0x60 whatever the marker says
    // 0-based, as hasStaticMac and the table entries count ports.
    int port;
    uint8_t expected;
};

// The marker at 0x5F is 0x5F + 8 x the number of entries: 0x67 means one entry, 0x5F none, and
// 0xFF means (0xFF - 0x5F) / 8 = 20, which fills the EEPROM to its last byte. A marker below 0x5F
// must count as no entries rather than give a negative or wrapped count.
TEST(PortConfigSecurity, StaticMacLookupReadsBankZero) {
    std::vector<MacEntry> twenty;
    // Just the last entry is for port 7, so the lookup has to walk all twenty to find it. The
    // others name port 30, which an 8-port unit does not have.
    for (uint8_t i = 0; i < 20; ++i) twenty.push_back({static_cast<uint8_t>(i == 19 ? 7 : 30), 0, 1});
    const LookupCase cases[] = {
        {"entry for the port", 0x67, {{4, 4, 0x01}}, 4, 1},
        {"entry for another port", 0x67, {{4, 4, 0x01}}, 5, 0},
        {"all-zero address", 0x67, {{4, 4, 0x00}}, 4, 0},
        {"entry behind the count", 0x67, {{1, 1, 0x01}, {4, 4, 0x01}}, 4, 0},
        {"empty table", 0x5F, {{4, 4, 0x01}}, 4, 0},
        {"marker below the table", 0x10, {{4, 4, 0x01}}, 4, 0},
        {"last of twenty entries", 0xFF, twenty, 7, 1},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig writes single bytes after the MAC table, so this marker replaces the one that
        // matches the entries. That is how a case can hold more entries than its marker admits.
        PortConfigRig r(SwitchSetup(8).staticMacs(c.entries).set(0, 0x5F, c.marker));
        ASSERT_TRUE(r.start());
        EXPECT_EQ(r.app.ports.hasStaticMac(c.port), c.expected);
    }
    // Only the address bytes count, the destination byte does not.
    PortConfigRig r(SwitchSetup(8).staticMacs({{4, 9, 0x00}}).set(0, 0x62, 0x80));  // 0x80: first address byte
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.app.ports.hasStaticMac(4), 1);
}

// ---------------------------------------------------------------- row headers

TEST(PortConfigHeaders, HeaderSetsAndClearsItsRowOnly) {
    PortConfigRig r(SwitchSetup(16));
    ASSERT_TRUE(r.start());
    MemoryConsole& con = r.console;
    con.pushKeys(" ");  // flow header on
    con.pushScan(Scan::Down);
    con.pushScan(Scan::Down);
    con.pushKeys(" ");   // full-duplex header (on at entry) off: its two cells only
    con.pushKeys("\t ");  // port 1's full duplex on again; the header stays off
    // Four Tabs from port 1's full-duplex cell, item 19, end on APPLY, item 23.
    r.run("\t\t\t\t\r");  // APPLY
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(con.textAt(8, cellColumn(k), 5), On);
    EXPECT_EQ(con.textAt(8, 24, 5), On);
    EXPECT_EQ(con.textAt(9, cellColumn(1), 5), Off);
    EXPECT_EQ(con.textAt(10, 24, 5), Off);
    EXPECT_EQ(con.textAt(10, 33, 5), On);
    EXPECT_EQ(con.textAt(10, 39, 5), Off);
    EXPECT_EQ(con.textAt(10, 45, 5), "     ");
    EXPECT_EQ(con.statusMessages(), (std::vector<std::string>{"Applying.......", "OK !"}));

    // Flow bits of chip 0 set; full duplex of port 2 off, ports 3..8 untouched
    // (the header acts on the shown cells only); chip 1 unchanged.
    const auto chip0 = r.chip(0);
    for (unsigned k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chip0[0x20 + 2 * k], 0x01);
        // Port 2 alone loses bit 0: the header cleared both visible cells, and port 1 was then
        // turned on again.
        EXPECT_EQ(chip0[0x21 + 2 * k], k == 1 ? 0x0E : 0x0F);
    }
    EXPECT_EQ(r.chip(1)[0x20], 0x00);
    // APPLY has changed register bytes covered by the checksum, so it must have stored a new one
    // for the sum to come out 0.
    EXPECT_EQ(sumWithChecksum(chip0), 0);
}

// ---------------------------------------------------------------- APPLY

TEST(PortConfigApply, UnchangedScreenRewritesTheSameBytesAndReportsOk) {
    // These bytes must come back unchanged. 0x22 is the first byte of port 2 on chip 2, and 0x43
    // has bits 0, 1 and 6 set, so an APPLY that rebuilt the byte from the flow-control cell alone
    // would lose two of them.
    PortConfigRig r(SwitchSetup(24).set({{1, 0x55, 0x14}, {2, 0x22, 0x43}}));
    ASSERT_TRUE(r.start());
    // Copies taken after start, so whatever the program does to the chips while starting is not
    // counted against APPLY.
    const auto before0 = r.chip(0), before1 = r.chip(1), before2 = r.chip(2);
    // Tracing starts after the program has, so the write counts below leave out the start's own
    // bus traffic.
    r.sim.setTracing(true);
    const uint32_t start = r.clock.secondsOfDay();
    r.run("\b\b\r");
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Applying.......", "OK !"}));
    EXPECT_GE(r.clock.secondsOfDay() - start, 1u);
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
    EXPECT_EQ(r.chip(0), before0);
    EXPECT_EQ(r.chip(1), before1);
    EXPECT_EQ(r.chip(2), before2);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const BusTrace trace = r.trace(c);
        // An unchanged screen still writes: all sixteen register bytes and 0x55 once on each chip,
        // but not the forwarding mask at 0x30. Comparing contents alone could not tell this from
        // an APPLY that did nothing.
        for (uint8_t a = 0x20; a <= 0x2F; ++a) EXPECT_EQ(trace.writesTo(a), 1u) << int(a);
        EXPECT_EQ(trace.writesTo(0x55), 1u);
        EXPECT_EQ(trace.writesTo(0x30), 0u);
    }
}

TEST(PortConfigApply, EightPortUnitStoresTheLastCellsAndKeepsOtherBits) {
    // Trunk bits on ports 1 and 8 stay; security for ports 7 and 8, full duplex off for 1 and 2.
    PortConfigRig r(SwitchSetup(8).set({{0, 0x20, 0x02}, {0, 0x2E, 0x02}}).staticMacs({{6, 6, 0x07}, {7, 7, 0x08}}));
    ASSERT_TRUE(r.start());
    // 16 Tabs reach port 7's security cell, and the next Tab port 8's. Two Tabs pass the
    // full-duplex header at 18 to port 1's cell, one more reaches port 2's, and the last lands on
    // APPLY, item 21 on a unit without page buttons.
    r.run(repeat('\t', 16) + " \t " + "\t\t \t \t\r");
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Applying.......", "OK !"}));
    const auto chip0 = r.chip(0);
    // 0x02 is the trunk bit. It has no cell on this screen, so APPLY has to carry it over from the
    // stored byte.
    EXPECT_EQ(chip0[0x20], 0x02);
    EXPECT_EQ(chip0[0x2E], 0x02);
    EXPECT_EQ(chip0[0x21], 0x0E);
    EXPECT_EQ(chip0[0x23], 0x0E);
    EXPECT_EQ(chip0[0x2D], 0x4F);
    EXPECT_EQ(chip0[0x2F], 0x4F);
    EXPECT_EQ(chip0[0x25], 0x0F);
    EXPECT_EQ(sumWithChecksum(chip0), 0);
    // The program's image in memory must agree with the chip after APPLY, including the new
    // checksum.
    EXPECT_EQ(r.app.link.bank(0)[0x2F], 0x4F);
    EXPECT_EQ(r.app.link.bank(0)[0x5E], chip0[0x5E]);
}

TEST(PortConfigApply, ChangesOnEveryVisitedPageReachTheirChips) {
    PortConfigRig r(SwitchSetup(24).fullDuplex(false));
    ASSERT_TRUE(r.start());
    // Page 0: flow port 1; NEXTPAGE; page 1: flow port 16; NEXTPAGE; page 2: flow header; APPLY.
    // Sense line 1: PREPAGE 18, NEXTPAGE 19, APPLY 20, EXIT 21 on every page.
    r.run("\t \b\b\b\b\r" + repeat('\t', 3 + 8) + " " + repeat('\t', 11) + "\r" + "\t\t\t \b\b\r");
    EXPECT_EQ(r.console.statusMessages().back(), "OK !");
    for (unsigned k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.chip(0)[0x20 + 2 * k], k == 0 ? 0x01 : 0x00);
        EXPECT_EQ(r.chip(1)[0x20 + 2 * k], k == 7 ? 0x01 : 0x00);
        EXPECT_EQ(r.chip(2)[0x20 + 2 * k], 0x01);
    }
}

struct FailCase {
    const char* name;
    // The chip, then the first and last protected address, so {0, 0x5E, 0x5E} covers one byte.
    WriteProtect protect;
};

// The failing write falls on a different chip in each case and on the register block, the checksum
// or a single byte. Each must end in one failure message with no OK after it.
TEST(PortConfigApply, WriteFailuresReportApplyDataFail) {
    const FailCase cases[] = {
        {"register block of chip 1", {1, 0x20, 0x2F}},
        {"checksum byte of chip 0", {0, 0x5E, 0x5E}},
        {"one register byte of chip 2", {2, 0x20, 0x20}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        PortConfigRig r(SwitchSetup(24).writeProtect(c.protect));
        ASSERT_TRUE(r.start());
        // The flow header turned on on every page, then APPLY from page 2.
        const uint32_t start = r.clock.secondsOfDay();
        // Every page is changed so that each chip has new data to store. Three Backspaces from the
        // header reach NEXTPAGE, and after the turn three Tabs wrap to the header of the new page.
        r.run(" \b\b\b\r" "\t\t\t \b\b\b\r" "\t\t\t \b\b\r");
        EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Applying.......", "Apply data fail !"}));
        // The failure message stays for two seconds, where the tests of a successful APPLY ask for
        // one.
        EXPECT_GE(r.clock.secondsOfDay() - start, 2u);
        // The image keeps the new values even so.
        for (int chip = 0; chip < 3; ++chip) EXPECT_EQ(r.app.link.bank(chip)[0x2E] & 0x01, 0x01) << chip;
    }
}

}  // namespace
}  // namespace morvale::testing
