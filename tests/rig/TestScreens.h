/*
 * Builds a menu tree of ten screens in one constructor, so an engine test gets all of it by
 * creating a single object. Each block collects its items in a local vector, in an order that
 * fixes their indices, and moves the vector into its screen. Main Menu links to its submenus
 * through the addresses of sibling members, and the option lists and field limits are members
 * shared between screens. The rows and columns are spelled out here rather than taken from the
 * program.
 */
#pragma once
// Screens of the engine tests' own, laid out as the program's are (the
// records their owners build), with no callbacks: a test binds its own and
// records what the generic engine calls.
#include <cstdio>
#include <string>
#include <vector>

#include "ui/FieldText.h"
#include "ui/HelpViewer.h"
#include "ui/ScreenBuild.h"

namespace morvale::testing {

struct TestScreens {
    // Main Menu's items point at the other screens inside this same object. A copy's menu would
    // still lead into the original's screens, and dangle once the original is gone.
    TestScreens(const TestScreens&) = delete;
    TestScreens& operator=(const TestScreens&) = delete;

    // One checkCell serves the trunk, port and VLAN cells, and portNumber serves both the VLAN ID
    // and the MAC table's port fields, so a change to either reaches several screens. The
    // initializer list fills these before the constructor body passes them to any item.
    OptionList checkCell;
    OptionList aging;
    FieldParams agingTime;
    FieldParams portNumber;
    FieldParams macAddress;

    Screen mainMenu;
    Screen systemConfig;
    Screen trunkPorts;
    Screen portConfig;
    Screen vlanMapping;
    Screen staticMac;
    Screen factoryReset;
    Screen systemReset;
    Screen help;
    // No menu entry links here, unlike the other screens below Main Menu; a test has to open it
    // itself.
    Screen trunkConfirm;

    TestScreens()
        : checkCell{CheckOff, CheckOn},
          aging{"<Disable>", "<Enable >"},
          agingTime{"1", "5", "1"},
          portNumber{"1", "32", "2"},
          macAddress{"0", "255", "17"} {
        using namespace build;
        // Main Menu: every entry a submenu except EXIT.
        {
            std::vector<ScreenItem> items;
            const char* names[] = {"System Configuration", "Trunk Port Assignment", "Port Configuration", "VLAN Mapping",
                                   "Static MAC Address",   "Factory Reset",         "System Reset"};
            // Parallel to names: entry i opens targets[i], so both must be reordered together.
            // These screens are still unfilled at this point, but the later blocks assign to the
            // same members, so the addresses stay right.
            Screen* targets[] = {&systemConfig, &trunkPorts,   &portConfig, &vlanMapping,
                                 &staticMac,    &factoryReset, &systemReset};
            for (int i = 0; i < 7; ++i) {
                items.push_back(button(5 + i, 25, names[i], ItemType::Submenu));
                items.back().submenu = targets[i];
            }
            items.push_back(button(24, 50, "HELP", ItemType::Submenu));
            items.back().submenu = &help;
            items.push_back(button(24, 60, "EXIT", ItemType::Exit));
            mainMenu = screen("Main Menu", std::move(items));
        }

        // System Configuration.
        {
            std::vector<ScreenItem> items;
            // The two editable settings take items 0 and 1 and the buttons 2 and 3; the version
            // texts follow, though they stand higher on the screen. Item order is independent of
            // screen position.
            items.push_back(choice(cell(7, 15, "Aging Control :"), 7, 50, aging));
            items.push_back(
                field(cell(8, 15, "Aging Time (1 - 5 min) :"), 8, 50, "[5 ]", ItemType::DecimalField, agingTime));
            items.push_back(button(24, 50, "APPLY", ItemType::Action));
            items.push_back(button(24, 60, "EXIT", ItemType::Exit));
            items.push_back(text(5, 15, "Software Version :  "));
            items.push_back(text(5, 50, "1.01"));
            items.push_back(text(6, 15, "Hardware Version :  "));
            items.push_back(text(6, 50, "A0.0"));
            systemConfig = screen("System Configuration Menu", std::move(items));
        }

        // Trunk Port Assignment: eight trunks of four ports, then the buttons.
        {
            std::vector<ScreenItem> items;
            for (int t = 1; t <= 8; ++t) {
                char label[40];
                // The first port of trunk t: t = 1 gives ports 1 to 4 on row 6, t = 8 gives 29 to
                // 32 on row 20. The item index is t - 1.
                const int p = 4 * (t - 1) + 1;
                std::snprintf(label, sizeof label, "Trunk %d -- Port %2d, %2d, %2d, %2d ", t, p, p + 1, p + 2, p + 3);
                items.push_back(choice(cell(4 + 2 * t, 26, label), 4 + 2 * t, 20, checkCell));
            }
            items.push_back(button(24, 50, "APPLY", ItemType::Action));
            items.push_back(button(24, 60, "EXIT", ItemType::Exit));
            trunkPorts = screen("Trunk Port Assignment Menu", std::move(items));
        }

        // Port Configuration: Flow Control, Security and Full Duplex rows, each a
        // row header and its port cells, then the four buttons.
        {
            std::vector<ScreenItem> items;
            auto header = [&](int row, const char* label) {
                items.push_back(choice(cell(row, 1, label), row, 24, checkCell));
            };
            // Port k's cell stands six columns after its neighbour's: k = 1 at column 33, k = 8 at
            // column 75. With one header before each row's cells, Flow Control takes items 0 to 8,
            // Security 9 to 17, Full Duplex 18 to 20 and the buttons 21 to 24.
            auto port = [&](TextCell label, int row, int k) {
                items.push_back(choice(std::move(label), row, 33 + 6 * (k - 1), checkCell));
            };
            header(8, "Flow Control : ");
            for (int k = 1; k <= 8; ++k) {
                char heading[8];
                std::snprintf(heading, sizeof heading, "  %d  ", k);
                // The column headings on row 6 are the labels of the Flow Control cells, so the
                // rows below need none of their own.
                port(cell(6, 33 + 6 * (k - 1), heading), 8, k);
            }
            header(9, "Security : ");
            // This label belongs to the first Security cell but is drawn up on the heading row,
            // left of the port numbers.
            port(cell(6, 22, "Port 1-8"), 9, 1);
            for (int k = 2; k <= 8; ++k) port(none(), 9, k);
            header(10, "Full Duplex : ");
            port(none(), 10, 1);
            port(none(), 10, 2);
            items.push_back(button(24, 30, "PREPAGE", ItemType::PrevPage));
            items.push_back(button(24, 40, "NEXTPAGE", ItemType::NextPage));
            items.push_back(button(24, 50, "APPLY", ItemType::Action));
            items.push_back(button(24, 60, "EXIT", ItemType::Exit));
            portConfig = screen("Port Configuration Menu", std::move(items));
        }

        // VLAN Mapping: the VLAN shown, a cell per port in four rows of eight,
        // then the buttons.
        {
            std::vector<ScreenItem> items;
            // Taking index 0 makes port p's cell item p and puts the buttons at 33 to 36. The
            // field helper wants limits, so portNumber is passed and then detached, since a fixed
            // item is not edited.
            ScreenItem id = field(cell(7, 2, "VLAN ID (1- 8) :    "), 7, 20, "[ 1]", ItemType::Fixed, portNumber);
            id.params = nullptr;
            id.flags = SkipFlag;
            items.push_back(std::move(id));
            for (int p = 1; p <= 32; ++p) {
                // Port 10 gives r = 1 and c = 1: its label is at row 12, column 12, and its cell
                // one row below, at row 13.
                const int r = (p - 1) / 8, c = (p - 1) % 8;
                items.push_back(choice(cell(9 + 3 * r, 2 + 10 * c, "Port " + std::to_string(p)), 10 + 3 * r, 2 + 10 * c,
                                       checkCell));
            }
            items.push_back(button(24, 30, "PREVIOUS", ItemType::PrevPage));
            items.push_back(button(24, 40, "NEXT", ItemType::NextPage));
            items.push_back(button(24, 50, "APPLY", ItemType::Action));
            items.push_back(button(24, 60, "EXIT", ItemType::Exit));
            vlanMapping = screen("VLAN Mapping", std::move(items));
        }

        // Static MAC Address: ten rows of two entries, each a port and an address.
        {
            std::vector<ScreenItem> items;
            // Each row adds four items: port and address on the left, then the same on the right.
            // Row i starts at item 4 * i, so the fields are items 0 to 39, APPLY is 40 and EXIT
            // 41. Only the first row carries the column headings.
            for (int i = 0; i < 10; ++i) {
                const int row = 8 + i;
                const bool first = i == 0;
                const ItemCallback move;
                items.push_back(field(first ? cell(7, 5, "Port Number") : none(), row, 10, PortBlank,
                                      ItemType::DecimalField, portNumber, move));
                items.push_back(field(first ? cell(7, 20, "MAC Address(Hex)") : none(), row, 20, MacBlank,
                                      ItemType::HexField, macAddress, move));
                items.push_back(field(first ? cell(7, 45, "Port Number") : none(), row, 50, PortBlank,
                                      ItemType::DecimalField, portNumber, move));
                items.push_back(field(first ? cell(7, 60, "MAC Address(Hex)") : none(), row, 60, MacBlank,
                                      ItemType::HexField, macAddress, move));
            }
            items.push_back(button(24, 50, "APPLY", ItemType::Action));
            items.push_back(button(24, 60, "EXIT", ItemType::Exit));
            staticMac = screen("Static MAC Address ", std::move(items));
        }

        // Factory Reset and System Reset: "No" first, so the screens open on it.
        {
            std::vector<ScreenItem> items;
            items.push_back(button(11, 65, "No", ItemType::Exit));
            // The question is the label of "No", so it must be set before "Yes" is pushed and
            // becomes the last item.
            items.back().label = cell(11, 10, "Are you sure you want to proceed with factory reset?");
            items.push_back(button(11, 70, "Yes", ItemType::Action));
            items.push_back(text(10, 10, "WARNING! The EEPROM will be reset to default value."));
            factoryReset = screen("Factory Reset", std::move(items));
        }
        {
            std::vector<ScreenItem> items;
            items.push_back(button(11, 58, "No", ItemType::Exit));
            items.back().label = cell(11, 18, "Are you sure you want to system reset?");
            items.push_back(button(11, 63, "Yes", ItemType::Action));
            systemReset = screen("System Reset", std::move(items));
        }

        // Help: twenty text rows (the page on show) and three buttons on the
        // first three of them.
        {
            std::vector<ScreenItem> items;
            for (int i = 0; i < 20; ++i) items.push_back(text(3 + i, 1, ""));
            // The buttons are made by changing existing items in place, at the indices HelpItem
            // names. Appending them instead would put them at 20 and up, where those indices do
            // not reach.
            items[HelpItem::PreviousPage].value = cell(24, 30, "PREPAGE");
            items[HelpItem::PreviousPage].type = ItemType::PrevPage;
                        items[HelpItem::NextPage].value = cell(24, 45, "NEXTPAGE");
            items[HelpItem::NextPage].type = ItemType::NextPage;
                        items[HelpItem::Exit].value = cell(24, 60, "EXIT");
            items[HelpItem::Exit].type = ItemType::Exit;
            help = screen("Help", std::move(items));
        }

        // The box asking before a trunk apply; drawn over Trunk Port Assignment.
        {
            const std::string stars(64, '*');
            // One star, 62 blanks and one star match the 64 stars of the top and bottom edges, so
            // the box spans columns 10 to 73. Rows 11 and 12 get their side stars from the two
            // label texts, which must keep that width when reworded.
            const std::string side = "*" + std::string(62, ' ') + "*";
            std::vector<ScreenItem> items;
            items.push_back(button(12, 58, "No", ItemType::Exit));
            items.back().label = cell(11, 10, "* If you apply trunking data, system will reset VLAN setting.  *");
            // Both buttons sit in the blank stretch of the row 12 text, inside the right edge at
            // column 73.
            items.push_back(button(12, 63, "Yes", ItemType::Action));
            items.back().label = cell(12, 10, "* Are you sure you want to apply ?                             *");
            items.push_back(text(9, 10, stars));
            items.push_back(text(10, 10, side));
            items.push_back(text(13, 10, side));
            items.push_back(text(14, 10, stars));
            trunkConfirm = screen("", std::move(items));
        }
    }
};

}  // namespace morvale::testing
