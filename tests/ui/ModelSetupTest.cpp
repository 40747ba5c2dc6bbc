// The catalogue fitted to the unit found: item counts, moved buttons with
// their callbacks, limits, the Full Duplex row and the hardware version.
#include "rig/Rig.h"
#include "ui/ModelSetup.h"

namespace morvale::testing {
namespace {

// What one kind of unit must look like after fitting. The item counts follow from the ports, as
// the last fields show, and are written out in the table so that the test does not repeat the
// calculation under test.
struct Expected {
    int ports;
    bool fullDuplex;
    const char* vlanLabel;
    int maxVlans;
    const char* portMaximum;
    // Trunks are ports / 4 plus two buttons; VLAN items are the ID, one per port and four buttons,
    // so 16 ports give 6 and 21. Port Configuration has 21 items with the Full Duplex row or 18
    // without, plus two buttons for 8 ports and four for more.
    int trunkItems, vlanItems, portItems;
};

// Each port count appears with Full Duplex first and without it second. Tests below pick entries
// by index, so the order matters: [1] is 8 ports without the row and [2] is 16 ports with it.
const std::vector<Expected>& models() {
    static const std::vector<Expected> all = {
        {8, true, "VLAN ID (1- 8) : ", 8, "8", 4, 13, 23},   {8, false, "VLAN ID (1- 8) : ", 8, "8", 4, 13, 20},
        {16, true, "VLAN ID (1- 8) : ", 8, "16", 6, 21, 25}, {16, false, "VLAN ID (1- 8) : ", 8, "16", 6, 21, 22},
        {24, true, "VLAN ID (1-16) : ", 16, "24", 8, 29, 25}, {24, false, "VLAN ID (1-16) : ", 16, "24", 8, 29, 22},
        {32, true, "VLAN ID (1-16) : ", 16, "32", 10, 37, 25}, {32, false, "VLAN ID (1-16) : ", 16, "32", 10, 37, 22},
    };
    return all;
}

std::string modelName(const Expected& m) {
    return std::to_string(m.ports) + " ports, " + (m.fullDuplex ? "Full Duplex" : "sense line 1");
}

// The engine with recording callbacks on the built buttons, then fitted.
struct FittedEngineRig : EngineRig {
    // The second base argument is the index of the last chip at eight ports a chip, so 24 ports
    // give 2. Recorders go onto the buttons at their built positions before setupForModel runs,
    // since the point is to see whether the callbacks travel with the buttons.
    explicit FittedEngineRig(const Expected& m)
        : EngineRig(SwitchSetup(m.ports).fullDuplex(m.fullDuplex).state(), uint8_t(m.ports / 8 - 1)) {
        for (int i : {33, 34, 35}) record(catalogue.vlanMapping, i, vlanCalls);
        record(catalogue.trunkPorts, 8, trunkCalls);
        for (int i : {21, 22, 23}) record(catalogue.portConfig, i, portCalls);
        // Has to be set before the fitting, which is expected to call it once.
        engine.refreshSettings = [this] { ++refreshes; };
        setupForModel(engine, maxVlans);
    }
    uint8_t maxVlans = 0;
    int refreshes = 0;
    std::vector<Call> vlanCalls, trunkCalls, portCalls;
};

// A button is found by its distance from the end of the fitted screen, because its index changes
// with the unit while the order of the buttons does not. The last item has distance 1.
struct Button {
    int fromEnd;
    int col;
    const char* text;
    ItemType type;
    int builtItem;  // whose callback it carries; -1 none
};

// Checks the buttons at the end of `screen` and that each carries the callback
// bound to its built item (pressing it calls that one).
void expectButtons(Screen& screen, const std::vector<Button>& buttons, std::vector<Call>& calls, bool portScreen) {
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.text);
        // With 8 ports the VLAN screen has 13 items, so PREVIOUS is item 9, directly after Port 8
        // at item 8.
        ScreenItem& item = screen.items[size_t(screen.itemCount - b.fromEnd)];
        EXPECT_EQ(item.value.row, 24);
        EXPECT_EQ(item.value.col, b.col);
        EXPECT_EQ(item.value.text, b.text);
        EXPECT_EQ(item.type, b.type);
        EXPECT_FALSE(item.label.drawn());
        EXPECT_EQ(item.submenu, nullptr);
        // Without the Full Duplex row the port buttons begin at item 18, in slots that row
        // otherwise uses, so nothing of its label or flags may remain.
        if (portScreen) {
            EXPECT_EQ(item.label.text, "");
            EXPECT_EQ(item.flags & SkipFlag, 0);
        }
        // Emptied for each button, so that the comparison below sees this button's call alone.
        calls.clear();
        if (b.builtItem < 0) {
            EXPECT_FALSE(item.callback);
        } else {
            // An assertion that stops the helper, because the next line calls the callback and
            // needs one to be there.
            ASSERT_TRUE(item.callback);
            item.callback(screen, "1");
            // The recorder reports the index it was bound to, not where the button is now: with 8
            // ports APPLY sits at item 11 and still reports 35.
            EXPECT_EQ(calls, (std::vector<Call>{{b.builtItem, "1"}}));
        }
    }
}

TEST(ModelSetup, FitsCountsLimitsAndButtonsToTheUnit) {
    for (const Expected& m : models()) {
        SCOPED_TRACE(modelName(m));
        FittedEngineRig r(m);
        ScreenCatalogue& c = r.catalogue;
        EXPECT_EQ(c.vlanMapping.items[0].label.text, m.vlanLabel);
        EXPECT_EQ(r.maxVlans, m.maxVlans);
        EXPECT_EQ(c.portNumber.maximum, m.portMaximum);
        EXPECT_EQ(c.trunkPorts.itemCount, m.trunkItems);
        EXPECT_EQ(c.vlanMapping.itemCount, m.vlanItems);
        EXPECT_EQ(c.portConfig.itemCount, m.portItems);
        EXPECT_EQ(r.engine.model().savedPortItemCount, m.portItems);
        EXPECT_EQ(r.engine.model().lastChip, m.ports / 8 - 1);
        // The sense value is inverted: 0 means that Full Duplex is present.
        EXPECT_EQ(r.engine.model().fullDuplexSense, m.fullDuplex ? 0 : 1);
        EXPECT_EQ(r.refreshes, 1);

        expectButtons(c.vlanMapping,
                      {{4, 30, "PREVIOUS", ItemType::PrevPage, 33},
                       {3, 40, "NEXT", ItemType::NextPage, 34},
                       {2, 50, "APPLY", ItemType::Action, 35},
                       {1, 60, "EXIT", ItemType::Exit, -1}},
                      r.vlanCalls, false);
        expectButtons(c.trunkPorts, {{2, 50, "APPLY", ItemType::Action, 8}, {1, 60, "EXIT", ItemType::Exit, -1}},
                      r.trunkCalls, false);
        std::vector<Button> port;
        // Eight ports fit on one page, so the two paging buttons exist only on larger units.
        if (m.ports > 8) {
            port.push_back({4, 30, "PREPAGE", ItemType::PrevPage, 21});
            port.push_back({3, 40, "NEXTPAGE", ItemType::NextPage, 22});
        }
        port.push_back({2, 50, "APPLY", ItemType::Action, 23});
        port.push_back({1, 60, "EXIT", ItemType::Exit, -1});
        expectButtons(c.portConfig, port, r.portCalls, true);

        // The last grid items before the buttons are untouched.
        const int lastPort = m.ports;
        // Item 0 is the VLAN ID, so the port number is also the item index. Trunks have no such
        // first item and count from 0, hence the - 1 below.
        EXPECT_EQ(c.vlanMapping.items[size_t(lastPort)].label.text, "Port " + std::to_string(lastPort));
        EXPECT_EQ(c.vlanMapping.items[size_t(lastPort)].type, ItemType::Choice);
        EXPECT_EQ(c.trunkPorts.items[size_t(m.ports / 4 - 1)].type, ItemType::Choice);
        const int lastCell = m.fullDuplex ? 20 : 17;
        EXPECT_EQ(c.portConfig.items[size_t(lastCell)].type, ItemType::Choice);
        EXPECT_EQ(c.portConfig.items[size_t(lastCell)].value.row, m.fullDuplex ? 10 : 9);
    }
}

TEST(ModelSetup, FittedScreensShowOnlyThePortsThatExist) {
    for (const Expected& m : models()) {
        SCOPED_TRACE(modelName(m));
        FittedEngineRig r(m);
        r.run(r.catalogue.vlanMapping);
        const int rows = m.ports / 8;
        // Walks all four possible groups, so that those beyond the unit are proved blank and not
        // merely left out of the count. With 16 ports, groups 2 and 3 must show nothing.
        for (int g = 0; g < 4; ++g) {
            const std::string label = "Port " + std::to_string(8 * g + 1);
            const int width = static_cast<int>(label.size());
            EXPECT_EQ(r.console.textAt(9 + 3 * g, 2, width), g < rows ? label : std::string(size_t(width), ' ')) << g;
            EXPECT_EQ(r.console.textAt(10 + 3 * g, 72, 5), g < rows ? "<   >" : "     ") << g;
        }
        EXPECT_EQ(r.console.textAt(7, 2, 17), m.vlanLabel);
        EXPECT_EQ(r.console.textAt(24, 30, 34), "PREVIOUS  NEXT      APPLY     EXIT");

        r.run(r.catalogue.trunkPorts);
        for (int t = 1; t <= 8; ++t)
            EXPECT_EQ(r.console.textAt(4 + 2 * t, 20, 5), t <= m.ports / 4 ? "<   >" : "     ") << t;
        EXPECT_EQ(r.console.textAt(24, 50, 14), "APPLY     EXIT");

        r.run(r.catalogue.portConfig);
        EXPECT_EQ(r.console.textAt(10, 1, 14), m.fullDuplex ? "Full Duplex : " : std::string(14, ' '));
        EXPECT_EQ(r.console.textAt(10, 39, 5), m.fullDuplex ? "<   >" : "     ");
        // The missing paging buttons leave twenty blank columns; APPLY and EXIT keep columns 50
        // and 60 on every unit.
        EXPECT_EQ(r.console.textAt(24, 30, 34), m.ports > 8 ? "PREPAGE   NEXTPAGE  APPLY     EXIT"
                                                            : std::string(20, ' ') + "APPLY     EXIT");
    }
}

// The smallest screen, with 20 items, moves the buttons furthest. Starting on the last grid cell,
// Tab must reach APPLY at 18, then EXIT at 19, then wrap to 0 by the fitted count and not the
// built one.
TEST(ModelSetup, EightPortsWithoutFullDuplexEndsWithApplyAndExit) {
    FittedEngineRig r(models()[1]);
    Screen& s = r.catalogue.portConfig;
    EXPECT_EQ(s.items[18].value.text, "APPLY");
    EXPECT_EQ(s.items[19].value.text, "EXIT");
    s.currentItem = 17;
    r.run(s, "\t");
    EXPECT_EQ(s.currentItem, 18);
    EXPECT_TRUE(highlighted(r.console, 24, 50, 5));
    r.run(s, "\t\t");
    EXPECT_EQ(s.currentItem, 0);  // EXIT wraps to the Flow Control header
}

TEST(ModelSetup, HardwareVersionComesFromChipZerosDevice) {
    struct Case {
        uint8_t versionByte;
        const char* text;
    };
    const std::vector<Case> cases = {{0xA0, "A1.0"}, {0xA1, "A2.0"}, {0xA2, "A3.0"}, {0xA3, "A4.0"},
                                     {0xA4, "B1.0"}, {0xA5, "B2.0"}, {0xA6, "B3.0"}, {0x17, "B4.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SimState state = SwitchSetup(16).state();
        (*state.buses[0])[0x5D] = c.versionByte;
        (*state.buses[1])[0x5D] = 0xA3;  // only chip 0 counts
        EngineRig r(std::move(state), 1);
        r.link.images.ConfigImage[0][0x5D] = 0xA1;  // the device is read, not the image
        // Leaves the other chip selected, so the test passes only if the setup selects chip 0
        // itself before reading.
        r.link.port.selectBus(1);
        uint8_t maxVlans = 0;
        setupForModel(r.engine, maxVlans);
        EXPECT_EQ(r.catalogue.systemConfig.items[SystemConfigItem::HardwareVersion].label.text, c.text);
        r.run(r.catalogue.systemConfig);
        EXPECT_EQ(r.console.textAt(6, 15, 39), std::string("Hardware Version :  ") + std::string(15, ' ') + c.text);
    }
}

// Ties the fitted limit to the entry check: 17 fails and leaves the field blank, while 16, the
// limit itself, is stored.
TEST(ModelSetup, PortNumbersAboveTheUnitAreRefused) {
    FittedEngineRig r(models()[2]);  // 16 ports
    Screen& s = r.catalogue.staticMac;
    r.run(s, "17\r");
    EXPECT_EQ(r.console.statusMessages(), std::vector<std::string>{"Invalid value !"});
    EXPECT_EQ(s.items[0].value.text, "[  ]");
    r.run(s, "16\r");
    EXPECT_EQ(s.items[0].value.text, "[16]");
    // The list keeps earlier messages, so a size still at 1 means that the accepted entry added
    // none.
    EXPECT_EQ(r.console.statusMessages().size(), 1u);
}

// The whole utility started on simulated units: the probe's chip count and
// the sense line reach the screens.
TEST(ModelSetup, StartUpFitsTheScreensToTheProbedUnit) {
    for (const Expected& m : models()) {
        if (m.ports == 32) continue;  // the model code never gives four chips
        SCOPED_TRACE(modelName(m));
        Rig rig(SwitchSetup(m.ports).fullDuplex(m.fullDuplex));
        ASSERT_TRUE(rig.start());
        EXPECT_EQ(rig.app.engine.model().lastChip, m.ports / 8 - 1);
        EXPECT_EQ(rig.app.engine.model().fullDuplexSense, m.fullDuplex ? 0 : 1);
        EXPECT_EQ(rig.app.catalogue.portConfig.itemCount, m.portItems);
        EXPECT_EQ(rig.app.catalogue.vlanMapping.itemCount, m.vlanItems);
        EXPECT_EQ(rig.app.vlans.maxVlans, m.maxVlans);
        rig.runMainMenu();
        // Writes the port count with two digits, so 8 ports give 0808 and 16 give 0816.
        const std::string model = "08" + std::to_string(m.ports / 10) + std::to_string(m.ports % 10);
        EXPECT_EQ(rig.console.textAt(1, 16, 48), "Ostrel NXS-" + model + " Fast Ethernet Switch - Main Menu");
        // Port Configuration as the settings fill it: the Full Duplex row and the page buttons.
        rig.run(rig.app.catalogue.portConfig);
        EXPECT_EQ(rig.console.textAt(10, 1, 14), m.fullDuplex ? "Full Duplex : " : std::string(14, ' '));
        EXPECT_EQ(rig.console.textAt(24, 30, 34), m.ports > 8 ? "PREPAGE   NEXTPAGE  APPLY     EXIT"
                                                              : std::string(20, ' ') + "APPLY     EXIT");
        rig.run(rig.app.catalogue.vlanMapping);
        EXPECT_EQ(rig.console.textAt(7, 2, 17), m.vlanLabel);
        const std::string last = "Port " + std::to_string(m.ports);
        // Groups are three rows apart from row 9, and the eighth port of a group stands at column
        // 72. With 16 ports "Port 16" is on row 12, and row 15, where a third group would start,
        // must be blank.
        EXPECT_EQ(rig.console.textAt(9 + 3 * (m.ports / 8 - 1), 72, int(last.size())), last);
        EXPECT_EQ(rig.console.rowText(9 + 3 * (m.ports / 8)), std::string(80, ' '));
    }
}

}  // namespace
}  // namespace morvale::testing
