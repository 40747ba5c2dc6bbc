// The program's screen records as their owners build them: their shape,
// the screens as drawn, and the routines on their items.
#include "rig/Rig.h"
#include "ui/ScreenBuild.h"

namespace morvale::testing {
namespace {

// One row of the table that allScreens() builds. The screen is pointed at and not owned, so a row
// may be used only while the Rig that built the screen is alive.
struct Named {
    const char* name;
    Screen* screen;
    // The number of records the owner is expected to build. It is written out by hand instead of
    // being read from the screen, so an item added to or dropped from a screen must be matched
    // here.
    int builtItems;
};

// Lists the ten screens of a Rig with their expected item counts. Through a const Screens& the
// address of a member still comes out as a plain Screen*, so those members are references and the
// pointers lead to the screens themselves, not into the Screens object passed in. The names serve
// only to label failures.
std::vector<Named> allScreens(const Screens& c) {
    return {{"Main Menu", &c.mainMenu, 9},       {"System Configuration", &c.systemConfig, 8},
            {"Trunk", &c.trunkPorts, 10},        {"Port Configuration", &c.portConfig, 25},
            {"VLAN Mapping", &c.vlanMapping, 37}, {"Static MAC", &c.staticMac, 42},
            {"Factory Reset", &c.factoryReset, 3}, {"System Reset", &c.systemReset, 2},
            {"Help", &c.help, 20},               {"trunk confirmation", &c.trunkConfirm, 6}};
}

// Every cell fits the screen above the status row, every value keeps one
// length through its options, and every field shows its brackets.
TEST(Catalogue, RecordsFitTheScreenAndTheirLists) {
    Rig r;
    const Screens c = r.screens();
    for (const Named& n : allScreens(c)) {
        SCOPED_TRACE(n.name);
        const Screen& s = *n.screen;
        // The count a screen carries and the length of its vector are separate values. Both are
        // held to the same number, because the loop below runs to itemCount and indexes items with
        // it.
        EXPECT_EQ(s.itemCount, n.builtItems);
        EXPECT_EQ(static_cast<int>(s.items.size()), n.builtItems);
        EXPECT_EQ(s.currentItem, 0);
        EXPECT_EQ(s.markedItem, 0);
        EXPECT_LE(s.title.size(), 79u);
        bool anySelectable = false;
        for (int i = 0; i < s.itemCount; ++i) {
            SCOPED_TRACE(i);
            const ScreenItem& item = s.items[size_t(i)];
            for (const TextCell* cell : {&item.label, &item.value}) {
                // A record may leave its label or its value undrawn. Such a cell has no place on
                // the screen to check, though its text length is still limited below.
                if (!cell->drawn()) continue;
                EXPECT_LE(cell->row, 24);
                // Columns count from 1, so the last column used is col + length - 1. The 19
                // characters of a MAC address field at column 60 end at 60 + 19 - 1 = 78.
                EXPECT_LE(cell->col + static_cast<int>(cell->text.size()) - 1, 80);
            }
            EXPECT_LE(item.label.text.size(), 79u);
            EXPECT_LE(item.value.text.size(), 49u);
            // Once one selectable item is found the || no longer calls selectable(). The flag only
            // says that the cursor has somewhere to stand, not how many places there are.
            anySelectable = anySelectable || s.selectable(i);
            if (item.type == ItemType::Choice) {
                // ASSERT leaves the whole test, not just this item, so a missing list stops the
                // run here before the lines below dereference it.
                ASSERT_NE(item.options, nullptr);
                // The shown text and the option index are stored side by side. A record whose
                // index points at another option than the one displayed fails here.
                EXPECT_EQ(item.value.text, (*item.options)[item.optionIndex]);
                // With options of one length, a new choice covers exactly the columns of the one
                // it replaces.
                for (const std::string& option : *item.options) EXPECT_EQ(option.size(), item.value.text.size());
            }
            if (item.type == ItemType::DecimalField) {
                ASSERT_NE(item.params, nullptr);
                // The width is kept as decimal text, and std::stoul throws when it does not start
                // with a number.
                const size_t width = std::stoul(item.params->width);
                EXPECT_LE(width, 5u);
                // The smallest field is its digits plus two brackets. A width of 1 needs at least
                // 3 characters, and "[5 ]" has 4.
                EXPECT_GE(item.value.text.size(), width + 2);  // "[5 ]" keeps a blank after one digit
                EXPECT_EQ(item.value.text.front(), '[');
                EXPECT_EQ(item.value.text.back(), ']');
            }
            if (item.type == ItemType::HexField) {
                ASSERT_NE(item.params, nullptr);
                // Six pairs of digits and five colons make 12 + 5 = 17. The brackets bring the
                // empty field on the next line to 19 characters.
                EXPECT_EQ(item.params->width, "17");
                EXPECT_EQ(item.value.text, "[  :  :  :  :  :  ]");
            }
            // A submenu item needs a target only when its value is drawn; one that is not drawn
            // may have a null submenu.
            if (item.type == ItemType::Submenu && item.value.drawn()) {
                EXPECT_NE(item.submenu, nullptr);
            }
        }
        EXPECT_TRUE(anySelectable);
    }
    // The submenus of the Main Menu, in order.
    Screen* targets[] = {&c.systemConfig, &c.trunkPorts, &c.portConfig, &c.vlanMapping,
                         &c.staticMac,    &c.factoryReset, &c.systemReset, &c.help};
    // Items 0 to 7 must lead to these targets in exactly this order, which is also the order of
    // the menu's rows on the screen. Item 8 is the exit, which completes the nine items counted
    // above.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c.mainMenu.items[size_t(i)].submenu, targets[i]) << i;
    EXPECT_EQ(c.mainMenu.items[8].type, ItemType::Exit);
}

// An 80-column row with each text written at its column, later ones over earlier ones.
std::string line(std::initializer_list<std::pair<int, std::string>> texts) {
    // Starts from 80 blanks and overwrites as many characters as each text has, so the row stays
    // 80 long as long as no text runs past column 80. A text that did would lengthen the row, and
    // the comparison with the console row would fail.
    std::string row(80, ' ');
    for (const auto& [col, text] : texts) row.replace(size_t(col - 1), text.size(), text);
    return row;
}

// Rows of each built screen as drawn on the 24-port unit.
TEST(Catalogue, ScreensAsDrawn) {
    using Rows = std::vector<std::pair<int, std::string>>;
    // The screen is given as a function because each case builds its own Rig later, so there is no
    // screen to point at when the table is written. The lambdas capture nothing and so convert to
    // the plain function pointer.
    struct Case {
        const char* name;
        Screen& (*screen)(const Screens&);
        Rows rows;
    };
    const std::string cell = "<   >";
    const std::string mac = "[  :  :  :  :  :  ]";
    const std::string buttons4 = line({{30, "PREPAGE"}, {40, "NEXTPAGE"}, {50, "APPLY"}, {60, "EXIT"}});
    const std::string buttons2 = line({{50, "APPLY"}, {60, "EXIT"}});
    std::string headings = line({{22, "Port 1-8"}});
    std::string flow = line({{1, "Flow Control : "}, {24, cell}});
    std::string security = line({{1, "Security : "}, {24, cell}});
    // The offsets count from 0, so port cell k starts at column 33 + 6k: column 33 for the first
    // and 75 for the eighth, which ends at column 79. The cell at column 24, set above, stands
    // apart from these eight.
    for (int k = 0; k < 8; ++k) {
        headings.replace(size_t(32 + 6 * k), 5, "  " + std::to_string(k + 1) + "  ");
        flow.replace(size_t(32 + 6 * k), 5, cell);
        security.replace(size_t(32 + 6 * k), 5, cell);
    }
    std::string vlanLabels1(80, ' '), vlanLabels4(80, ' '), vlanCells(80, ' ');
    // Eight columns of ten characters, starting at column 2 + 10c: 2, 12 and so on up to 72. The
    // first label row names ports 1 to 8 and the fourth 25 to 32, which the screen shows on a
    // 24-port unit too.
    for (int c = 0; c < 8; ++c) {
        const std::string first = "Port " + std::to_string(c + 1), last = "Port " + std::to_string(c + 25);
        vlanLabels1.replace(size_t(1 + 10 * c), first.size(), first);
        vlanLabels4.replace(size_t(1 + 10 * c), last.size(), last);
        vlanCells.replace(size_t(1 + 10 * c), 5, cell);
    }
    // Only the rows listed are compared; a row given as line({}) must be blank, which catches an
    // item drawn where none belongs. Titles stand at column (80 - length) / 2, rounded down: the
    // 48 characters of the Main Menu title start at 16, and the 65 of the trunk title at 7. The
    // trailing blank of the static MAC title counts towards its length.
    const std::vector<Case> cases = {
        {"Main Menu",
         [](const Screens& c) -> Screen& { return c.mainMenu; },
         Rows{{1, line({{16, "Ostrel NXS-0824 Fast Ethernet Switch - Main Menu"}})},
              {2, line({})},
              {5, line({{25, "System Configuration"}})},
              {6, line({{25, "Trunk Port Assignment"}})},
              {7, line({{25, "Port Configuration"}})},
              {8, line({{25, "VLAN Mapping"}})},
              {9, line({{25, "Static MAC Address"}})},
              {10, line({{25, "Factory Reset"}})},
              {11, line({{25, "System Reset"}})},
              {12, line({})},
              {24, line({{50, "HELP"}, {60, "EXIT"}})}}},
        {"System Configuration",
         [](const Screens& c) -> Screen& { return c.systemConfig; },
         Rows{{1, line({{8, "Ostrel NXS-0824 Fast Ethernet Switch - System Configuration Menu"}})},
              {5, line({{15, "Software Version :"}, {50, "1.01"}})},
              {6, line({{15, "Hardware Version :"}, {50, "A0.0"}})},
              {7, line({{15, "Aging Control :"}, {50, "<Disable>"}})},
              {8, line({{15, "Aging Time (1 - 5 min) :"}, {50, "[5 ]"}})},
              {24, buttons2}}},
        {"Trunk Port Assignment",
         [](const Screens& c) -> Screen& { return c.trunkPorts; },
         Rows{{1, line({{7, "Ostrel NXS-0824 Fast Ethernet Switch - Trunk Port Assignment Menu"}})},
              {6, line({{20, cell}, {26, "Trunk 1 -- Port  1,  2,  3,  4"}})},
              {7, line({})},
              {10, line({{20, cell}, {26, "Trunk 3 -- Port  9, 10, 11, 12"}})},
              {20, line({{20, cell}, {26, "Trunk 8 -- Port 29, 30, 31, 32"}})},
              {24, buttons2}}},
        {"Port Configuration",
         [](const Screens& c) -> Screen& { return c.portConfig; },
         Rows{{1, line({{9, "Ostrel NXS-0824 Fast Ethernet Switch - Port Configuration Menu"}})},
              {6, headings},
              {8, flow},
              {9, security},
              {10, line({{1, "Full Duplex : "}, {24, cell}, {33, cell}, {39, cell}})},
              {24, buttons4}}},
        {"VLAN Mapping",
         [](const Screens& c) -> Screen& { return c.vlanMapping; },
         Rows{{1, line({{14, "Ostrel NXS-0824 Fast Ethernet Switch - VLAN Mapping"}})},
              {7, line({{2, "VLAN ID (1- 8) :    "}, {20, "[ 1]"}})},
              {9, vlanLabels1},
              {10, vlanCells},
              {18, vlanLabels4},
              {19, vlanCells},
              {24, line({{30, "PREVIOUS"}, {40, "NEXT"}, {50, "APPLY"}, {60, "EXIT"}})}}},
        {"Static MAC Address",
         [](const Screens& c) -> Screen& { return c.staticMac; },
         Rows{{1, line({{11, "Ostrel NXS-0824 Fast Ethernet Switch - Static MAC Address "}})},
              {7, line({{5, "Port Number"}, {20, "MAC Address(Hex)"}, {45, "Port Number"}, {60, "MAC Address(Hex)"}})},
              {8, line({{10, "[  ]"}, {20, mac}, {50, "[  ]"}, {60, mac}})},
              {17, line({{10, "[  ]"}, {20, mac}, {50, "[  ]"}, {60, mac}})},
              {18, line({})},
              {24, buttons2}}},
        {"Factory Reset",
         [](const Screens& c) -> Screen& { return c.factoryReset; },
         Rows{{10, line({{10, "WARNING! The EEPROM will be reset to default value."}})},
              {11, line({{10, "Are you sure you want to proceed with factory reset?"}, {65, "No"}, {70, "Yes"}})}}},
        {"System Reset",
         [](const Screens& c) -> Screen& { return c.systemReset; },
         Rows{{11, line({{18, "Are you sure you want to system reset?"}, {58, "No"}, {63, "Yes"}})}}},
        {"Help",
         [](const Screens& c) -> Screen& { return c.help; },
         Rows{{1, line({{18, "Ostrel NXS-0824 Fast Ethernet Switch - Help"}})},
              {3, line({})},
              {22, line({})},
              {24, line({{30, "PREPAGE"}, {45, "NEXTPAGE"}, {60, "EXIT"}})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records as built, on an engine that lists no screen to fill.
        Rig r;
        ScreenEngine engine(r.console, r.app.link.waits);
        // The expected rows are those of the 24-port unit, so the model is fitted before the
        // screen runs.
        engine.fitModel(ModelInfo{2, 0});
        // The Screens object is a temporary that ends with this statement. The reference stays
        // valid because it names the screen itself, which lives as long as the Rig.
        Screen& s = c.screen(r.screens());
        r.console.pushKeys("");
        runScreen(engine, s);
        for (const auto& [row, text] : c.rows) EXPECT_EQ(r.console.rowText(row), text) << "row " << row;
        // Row 25 is the status row. No screen may leave anything on it when it is merely opened.
        EXPECT_EQ(r.console.rowText(25), std::string(80, ' '));
    }
}

// Each routine sits on the items of its role, bound to its owner, and no
// other item of any screen has a callback.
template <class Owner>
std::string routineOf(const ItemCallback& callback, Owner* owner,
                      const std::vector<std::pair<void (Owner::*)(Screen&, const char*), const char*>>& routines) {
    // target() gives a pointer only when the callback holds exactly this BoundCallback type, and
    // null otherwise. This is how named() below can try one owner type after another on the same
    // callback.
    const auto* b = callback.template target<build::BoundCallback<Owner>>();
    // The right type bound to another object counts as no match, so a callback must point at the
    // owner inside this very Rig.
    if (!b || b->owner != owner) return {};
    for (const auto& [method, name] : routines)
        if (b->method == method) return name;
    // Bound to the right owner, but to a method not listed. The text is not empty, so named()
    // stops here and the comparison with the expected name fails visibly.
    return "(another routine)";
}

TEST(Catalogue, CallbacksSitOnTheItemsOfTheirRole) {
    Rig r;
    Morvale& m = r.app;
    const Screens c = r.screens();
    // Tries the callback against each owner in turn and gives the first name that is not empty.
    // The owner types differ, so at most one of the calls can match.
    auto named = [&m](const ItemCallback& callback) -> std::string {
        for (std::string name : {
                 routineOf<SystemSettings>(callback, &m.system,
                                           {{&SystemSettings::agingChoiceChanged, "agingChoiceChanged"},
                                            {&SystemSettings::applySystemConfig, "applySystemConfig"}}),
                 routineOf<TrunkSettings>(callback, &m.trunks, {{&TrunkSettings::applyTrunk, "applyTrunk"}}),
                 routineOf<PortSettings>(callback, &m.ports,
                                         {{&PortSettings::portRowHeaderChanged, "portRowHeaderChanged"},
                                          {&PortSettings::portCellChanged, "portCellChanged"},
                                          {&PortSettings::portPageTurn, "portPageTurn"},
                                          {&PortSettings::applyPortConfig, "applyPortConfig"}}),
                 routineOf<VlanSettings>(callback, &m.vlans,
                                         {{&VlanSettings::vlanCellCallback, "vlanCellCallback"},
                                          {&VlanSettings::previousVlan, "previousVlan"},
                                          {&VlanSettings::nextVlan, "nextVlan"},
                                          {&VlanSettings::applyVlans, "applyVlans"}}),
                 routineOf<StaticMacSettings>(callback, &m.staticMac,
                                              {{&StaticMacSettings::staticMacFieldMove, "staticMacFieldMove"},
                                               {&StaticMacSettings::applyStaticMac, "applyStaticMac"}}),
                 routineOf<Resets>(callback, &m.resets,
                                   {{&Resets::factoryReset, "factoryReset"}, {&Resets::systemReset, "systemReset"}}),
                 routineOf<HelpViewer>(callback, &m.help,
                                       {{&HelpViewer::helpPrevPage, "helpPrevPage"},
                                        {&HelpViewer::helpNextPage, "helpNextPage"}}),
             })
            if (!name.empty()) return name;
        return "(not a routine of the program's)";
    };
    // Both ends are included: range(1, 8) gives eight numbers.
    auto range = [](int first, int last) {
        std::vector<int> items;
        for (int i = first; i <= last; ++i) items.push_back(i);
        return items;
    };
    // The items that hold port cells, without the row headers 0, 9 and 18: eight cells after each
    // of the first two headers and two after the third, 18 in all.
    std::vector<int> portCells = range(1, 8);
    for (int i : range(10, 17)) portCells.push_back(i);
    portCells.insert(portCells.end(), {19, 20});
    // One routine and the items of one screen that must carry it.
    struct Role {
        Screen* screen;
        std::vector<int> items;
        const char* name;
    };
    // No item is listed twice, so the order of the rows does not matter. An item missing from this
    // table is thereby required to have no callback; that covers the whole Main Menu and the trunk
    // confirmation, which have no row here. On the VLAN screen it covers items 0 and 36, around
    // the 32 cells and the four buttons' worth of roles.
    const std::vector<Role> roles = {
        {&c.systemConfig, {0}, "agingChoiceChanged"},  {&c.systemConfig, {2}, "applySystemConfig"},
        {&c.trunkPorts, {8}, "applyTrunk"},            {&c.portConfig, {0, 9, 18}, "portRowHeaderChanged"},
        {&c.portConfig, portCells, "portCellChanged"}, {&c.portConfig, {21, 22}, "portPageTurn"},
        {&c.portConfig, {23}, "applyPortConfig"},      {&c.vlanMapping, range(1, 32), "vlanCellCallback"},
        {&c.vlanMapping, {33}, "previousVlan"},        {&c.vlanMapping, {34}, "nextVlan"},
        {&c.vlanMapping, {35}, "applyVlans"},          {&c.staticMac, range(0, 39), "staticMacFieldMove"},
        {&c.staticMac, {40}, "applyStaticMac"},        {&c.factoryReset, {1}, "factoryReset"},
        {&c.systemReset, {1}, "systemReset"},          {&c.help, {0}, "helpPrevPage"},
        {&c.help, {1}, "helpNextPage"},
    };
    for (const Named& n : allScreens(c)) {
        SCOPED_TRACE(n.name);
        // Runs to the expected count, which the first test compares with the real length of the
        // vector.
        for (int i = 0; i < n.builtItems; ++i) {
            SCOPED_TRACE(i);
            std::string expected;
            for (const Role& role : roles)
                if (role.screen == n.screen && std::count(role.items.begin(), role.items.end(), i)) expected = role.name;
            ScreenItem& item = n.screen->items[size_t(i)];
            // An item without a role must have an empty callback, so a routine attached to one
            // item too many fails as surely as a missing one.
            if (expected.empty()) {
                EXPECT_FALSE(item.callback);
                continue;
            }
            // Separates a missing callback from a wrong one, which the next line reports by name.
            ASSERT_TRUE(item.callback);
            EXPECT_EQ(named(item.callback), expected);
        }
    }
}

TEST(Catalogue, ConfirmationScreensOpenOnNo) {
    // The unary plus turns each lambda into a function pointer. Two lambdas have two different
    // types, and a braced list needs one common type to loop over.
    for (auto pick : {+[](const Screens& c) -> Screen& { return c.factoryReset; },
                      +[](const Screens& c) -> Screen& { return c.systemReset; }}) {
        // A new Rig for each screen, so nothing left from running the first can affect the second.
        Rig r;
        Screen& s = pick(r.screens());
        r.run(s);
        const ScreenItem& no = s.items[0];
        EXPECT_EQ(no.value.text, "No");
        EXPECT_EQ(no.type, ItemType::Exit);
        // The drawn highlight is checked on the console, not just the record, because it is what
        // the user sees before pressing Enter. With No selected at first, Enter alone cannot start
        // a reset.
        EXPECT_TRUE(selectedAt(r.console, no));
        EXPECT_EQ(s.items[1].value.text, "Yes");
        EXPECT_EQ(s.items[1].type, ItemType::Action);
        // The three characters of Yes must be drawn without the highlight, so exactly one answer
        // looks chosen.
        EXPECT_TRUE(normal(r.console, s.items[1].value.row, s.items[1].value.col, 3));
        // No leaves the screen.
        EXPECT_TRUE(r.run(s, "\r"));
    }
}

}  // namespace
}  // namespace morvale::testing
