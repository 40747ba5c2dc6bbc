// The VLAN Mapping screen: stepping through the VLANs, keeping trunk groups
// together when a cell is toggled, and moving the cursor through the grid.
#include "rig/VlanScreen.h"

namespace morvale::testing {
namespace {

// The value cell of an item of the screen.
struct Position {
    int row, col;
    // EXPECT_EQ on vectors of positions needs this operator; two positions are equal when row and
    // column both match.
    bool operator==(const Position&) const = default;
};
Position portCell(int port) { return {VlanScreenRig::cellRow(port), VlanScreenRig::cellCol(port)}; }
constexpr Position Previous{24, 30}, Next{24, 40}, Apply{24, 50}, Exit{24, 60};

// Every selectable cell of the screen that shows the selection colours.
std::vector<Position> highlightedCells(VlanScreenRig& r) {
    // Ports come first in rising order, then the buttons from left to right. Comparing the result
    // with a one-element vector therefore proves two things: the expected cell is selected, and no
    // other cell kept the selection colours after the cursor left it.
    std::vector<Position> cells;
    for (int p = 1; p <= r.ports; ++p)
        if (highlighted(r.console, portCell(p).row, portCell(p).col)) cells.push_back(portCell(p));
    for (Position b : {Previous, Next, Apply, Exit})
        if (highlighted(r.console, b.row, b.col)) cells.push_back(b);
    return cells;
}

// ------------------------------------------------------------ stepping

TEST(VlanMappingStep, NextAndPreviousStopAtTheEnds) {
    const struct {
        const char* name;
        int ports;
        int nexts;
        int previouses;  // after the nexts
        const char* id;
        // Counts from 0, one below the number shown in id: "[ 4]" goes with 3.
        uint8_t current;
    } cases[] = {
        {"8 ports: NEXT three times", 8, 3, 0, "[ 4]", 3},
        {"16 ports: NEXT stops at VLAN 8", 16, 10, 0, "[ 8]", 7},
        {"24 ports: NEXT stops at VLAN 16", 24, 20, 0, "[16]", 15},
        {"24 ports: back from 16 to 14", 24, 20, 2, "[14]", 13},
        {"PREVIOUS on VLAN 1 is ignored", 8, 0, 2, "[ 1]", 0},
        {"PREVIOUS stops at VLAN 1", 16, 3, 5, "[ 1]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(vlanSwitch(c.ports));
        ASSERT_TRUE(r.start());
        VlanKeys keys(c.ports);
        // Presses beyond the last VLAN do nothing: on 16 ports ten NEXTs start at VLAN 1, reach
        // VLAN 8 after seven and leave three without effect.
        for (int i = 0; i < c.nexts; ++i) keys.next();
        // These count back from where the NEXTs ended, not from the number of presses: on 24 ports
        // twenty NEXTs stop at VLAN 16, so two PREVIOUS give 14.
        for (int i = 0; i < c.previouses; ++i) keys.previous();
        r.run(keys.keys());
        EXPECT_EQ(r.vlanId(), c.id);
        EXPECT_EQ(r.vlans().currentVlan, c.current);
        // The VLAN ID is drawn in normal colours; the button pressed stays selected.
        EXPECT_EQ(r.console.cell(7, 20).bg, 0);
        // The last button pressed keeps the selection even when its press was ignored, as with
        // PREVIOUS on VLAN 1. PREVIOUS is tested first because its presses follow the NEXTs. Port
        // 1, where the screen opens, would apply to a row with no presses.
        EXPECT_EQ(highlightedCells(r), std::vector<Position>{c.previouses ? Previous : c.nexts ? Next : portCell(1)});
    }
}

TEST(VlanMappingStep, EditsLastUntilTheScreenIsLeft) {
    const std::string toVlanMapping = "\t\t\t\r";  // from the Main Menu's first entry
    // With ports 1 and 2 stored, toggling 2 and 8 turns port 2 off and port 8 on, leaving {1, 8}
    // in VLAN 1. VLAN 2 starts empty and gets {3, 4}.
    const std::string edits = VlanKeys(8).toggle({2, 8}).next().toggle({3, 4}).keys();
    const struct {
        const char* name;
        bool fromMainMenu;
        std::string keys;
        const char* id;
        PortMask shownOn;
    } cases[] = {
        {"NEXT saved VLAN 1", false, VlanKeys(8).toggle({2, 8}).next().toggle({3, 4}).previous().keys(), "[ 1]",
         portSet({1, 8})},
        {"PREVIOUS saved VLAN 2", false, VlanKeys(8).toggle({2, 8}).next().toggle({3, 4}).previous().next().keys(),
         "[ 2]", portSet({3, 4})},
        {"re-entry shows the stored VLAN 1", true, toVlanMapping + edits + "\x1b\r", "[ 1]", portSet({1, 2})},
        {"re-entry drops the edits of VLAN 2", true, toVlanMapping + edits + "\x1b\r" + VlanKeys(8).next().keys(),
         "[ 2]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stored = vlanFileLines({portSet({1, 2})});
        VlanScreenRig r(vlanSwitch(8).vlanFile(stored));
        ASSERT_TRUE(r.start());
        if (c.fromMainMenu) {
            // The script opens the screen, edits, leaves with Esc and enters again with Enter
            // alone, as the menu still stands on that entry. Both visits belong to one program
            // run, so it is leaving the screen, not a restart, that drops the edits.
            r.console.pushKeys(c.keys);
            r.runMainMenu();
        } else {
            r.run(c.keys);
        }
        EXPECT_EQ(r.vlanId(), c.id);
        EXPECT_EQ(r.cellsShownOn(), c.shownOn);
    }
}

// ------------------------------------------------------------ trunk toggles

struct ToggleCase {
    const char* name;
    int ports;
    // Groups of four ports counted from 0: group 1 is ports 5 to 8, group 5 is ports 21 to 24.
    std::vector<int> trunkGroups;
    std::vector<PortMask> stored;  // VLAN file rows before the screen opens
    std::vector<int> toggles;      // ports, in order, all on VLAN 1
    PortMask shownOn;
};

TEST(VlanMappingToggle, TrunkGroupsFollowTheirMembers) {
    const PortMask trunks58and1316 = portRange(5, 8) | portRange(13, 16);
    // With the toggles {6, 6} the first starts the VLAN and brings in ports 5 to 8 and 13 to 16;
    // the second takes out 5 to 8 only, so 13 to 16 stay on.
    const ToggleCase cases[] = {
        {"trunk port starts a VLAN: every trunk port joins", 16, {1, 3}, {}, {5}, trunks58and1316},
        {"plain port starts a VLAN: every trunk port joins", 16, {1, 3}, {}, {2}, portSet({2}) | trunks58and1316},
        {"plain port off again: the trunk ports stay", 16, {1, 3}, {}, {2, 2}, trunks58and1316},
        {"trunk port off: its whole group leaves", 16, {1, 3}, {}, {6, 6}, portRange(13, 16)},
        {"last member off: every trunk port, then not its group", 16, {1, 3}, {portSet({6, 9})}, {9, 6},
         portRange(13, 16)},
        {"trunk port off among others: only its group leaves", 16, {1, 3}, {portSet({1, 2}) | portRange(5, 8)}, {7},
         portSet({1, 2})},
        {"trunk port on among others: only its group joins", 16, {1, 3}, {portSet({1, 2})}, {14},
         portSet({1, 2}) | portRange(13, 16)},
        {"no trunk: a toggle changes its own cell only", 16, {}, {}, {3}, portSet({3})},
        {"no trunk: off again", 16, {}, {portSet({3, 4})}, {3}, portSet({4})},
        {"8 ports: the trunk of ports 1 to 4", 8, {0}, {}, {4}, portRange(1, 4)},
        {"24 ports: the trunk of ports 21 to 24", 24, {5}, {}, {22, 1}, portSet({1}) | portRange(21, 24)},
    };
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(vlanSwitch(c.ports).trunks(c.trunkGroups).storedVlans(c.stored));
        ASSERT_TRUE(r.start());
        r.run(VlanKeys(c.ports).toggle(c.toggles).keys());
        EXPECT_EQ(r.cellsShownOn(), c.shownOn);
        // Item numbers equal port numbers here, so the loop starts at 1. The drawn cells and the
        // options behind them are checked separately, since a group toggle has to change both,
        // also for ports that were not toggled themselves.
        for (int p = 1; p <= c.ports; ++p)
            EXPECT_EQ(r.screen().items[p].optionIndex, ((c.shownOn >> (p - 1)) & 1) ? 1 : 0) << "port " << p;
        // Only the toggled cell shows the selection.
        EXPECT_EQ(highlightedCells(r), std::vector<Position>{portCell(c.toggles.back())});
    }
}

// ------------------------------------------------------------ grid moves

TEST(VlanMappingGrid, UpAndDownMoveByRows) {
    const struct {
        const char* name;
        int ports;
        // Buttons follow the ports, so PREVIOUS is item 9 on 8 ports and item 25 on 24 ports.
        int fromItem;  // port number, or a button item
        std::string keys;
        Position selected;
    } cases[] = {
        {"8 ports: Down from port 3 to PREVIOUS", 8, 3, Down, Previous},
        {"16 ports: Down from port 3 to port 11", 16, 3, Down, portCell(11)},
        {"16 ports: Up from port 11 to port 3", 16, 11, Up, portCell(3)},
        {"16 ports: Down from port 11 to PREVIOUS", 16, 11, Down, Previous},
        {"16 ports: Up from port 3 to EXIT", 16, 3, Up, Exit},
        {"8 ports: Up from port 1 to EXIT", 8, 1, Up, Exit},
        {"24 ports: Down twice from port 8", 24, 8, Down + Down, portCell(24)},
        {"24 ports: Down from port 17 to PREVIOUS", 24, 17, Down, Previous},
        {"24 ports: Up twice from port 24", 24, 24, Up + Up, portCell(8)},
        {"24 ports: Up from PREVIOUS to the first cell of the last row", 24, 25, Up, portCell(17)},
        {"8 ports: Left from PREVIOUS to port 1", 8, 9, Left, portCell(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(vlanSwitch(c.ports));
        ASSERT_TRUE(r.start());
        // go() reaches the starting item without toggling anything, then the keys under test
        // follow. Rows hold eight ports, so Down twice from port 8 passes 16 and ends on 24. The
        // column is lost on the way out of the grid: Up from PREVIOUS returns to port 17, the
        // start of the last row.
        r.run(VlanKeys(c.ports).go(c.fromItem).keys() + c.keys);
        EXPECT_EQ(highlightedCells(r), std::vector<Position>{c.selected});
        // Moving changes no cell.
        EXPECT_EQ(r.cellsShownOn(), 0u);
    }
}

}  // namespace
}  // namespace morvale::testing
