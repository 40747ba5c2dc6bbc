// The row-start rules of the grid screens, which their owners give the
// generic cursor: a backward step from the first button selects the start
// of the last row.
#include "rig/Rig.h"

namespace morvale::testing {
namespace {

// The program fitted to a unit of `ports` ports as the probe would have found it.
struct ModelRig : Rig {
    ModelRig(int ports, bool fullDuplex) : Rig(SwitchSetup(ports).fullDuplex(fullDuplex)) {
        app.link.images.lastChip = uint8_t(ports / 8 - 1);
        app.setupScreens();
    }
};

// Port Configuration as shown on a page without the Full Duplex row: the
// row's three items gone and the buttons moved up behind Security.
void showPageWithoutDuplexRow(ModelRig& r, uint8_t page) {
    r.app.ports.portPage = page;
    r.app.ports.fill();
}

enum class Grid { Port, Vlan, Mac, Trunk };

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
        int row, col;  // the newly selected value cell
    };
    const std::string bs = "\b";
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
        const Screens screens = r.screens();
        Screen& s = c.grid == Grid::Port   ? screens.portConfig
                    : c.grid == Grid::Vlan ? screens.vlanMapping
                    : c.grid == Grid::Mac  ? screens.staticMac
                                           : screens.trunkPorts;
        if (c.page > 0) showPageWithoutDuplexRow(r, uint8_t(c.page));
        s.currentItem = static_cast<int16_t>(c.start);
        const ScreenItem button = s.items[size_t(c.start)];
        r.run(s, c.keys);
        EXPECT_EQ(s.currentItem, c.selected);
        EXPECT_EQ(s.markedItem, c.selected);
        const ScreenItem& selected = s.items[size_t(c.selected)];
        EXPECT_EQ(selected.value.row, c.row);
        EXPECT_EQ(selected.value.col, c.col);
        EXPECT_TRUE(selectedAt(r.console, selected));
        EXPECT_TRUE(normal(r.console, button.value.row, button.value.col, int(button.value.text.size())));
    }
}

TEST(CursorMove, FittedVlanMappingWrapsPastItsVlanId) {
    struct Case {
        const char* name;
        int start;
        std::string keys;
        int selected;
    };
    const std::vector<Case> cases = {
        {"VLAN Mapping, 16 ports: Tab on EXIT skips the VLAN ID", 20, Right, 1},
        {"VLAN Mapping, 16 ports: EXIT is the last item", 1, "\b" + Left, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig r(16, true);
        Screen& s = r.screens().vlanMapping;
        s.currentItem = static_cast<int16_t>(c.start);
        r.run(s, c.keys);
        EXPECT_EQ(s.currentItem, c.selected);
        EXPECT_TRUE(selectedAt(r.console, s.items[size_t(c.selected)]));
    }
}

}  // namespace
}  // namespace morvale::testing
