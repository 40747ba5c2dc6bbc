#pragma once
#include "ui/ScreenRecords.h"

namespace morvale {

// The screen-specific routines, by what they do on their screens. The
// catalogue puts each on the items it belongs to as it builds them; a
// routine left empty leaves its items without a callback.
struct ScreenCallbacks {
    // System Configuration: the Aging Control choice and APPLY.
    ItemCallback agingChoiceChanged, applySystemConfig;
    // Trunk Port Assignment: APPLY.
    ItemCallback applyTrunk;
    // Port Configuration: the row headers, the port cells, both page buttons and APPLY.
    ItemCallback portRowHeaderChanged, portCellChanged, portPageTurn, applyPortConfig;
    // VLAN Mapping: the port cells, PREVIOUS, NEXT and APPLY.
    ItemCallback vlanCellCallback, previousVlan, nextVlan, applyVlans;
    // Static MAC Address: every port and address field, and APPLY.
    ItemCallback staticMacFieldMove, applyStaticMac;
    // Yes on the Factory Reset and the System Reset screens.
    ItemCallback factoryReset, systemReset;
    // Help: PREPAGE and NEXTPAGE.
    ItemCallback helpPrevPage, helpNextPage;
};

// Every screen record as built for the largest unit (32 ports, four chips),
// before the model set-up and the settings refresh change it, with its
// items' callbacks.
struct ScreenCatalogue {
    explicit ScreenCatalogue(const ScreenCallbacks& callbacks = {});
    ScreenCatalogue(const ScreenCatalogue&) = delete;
    ScreenCatalogue& operator=(const ScreenCatalogue&) = delete;

    OptionList checkCell;    // "<   >", "< V >"
    OptionList aging;        // "<Disable>", "<Enable >"
    FieldParams agingTime;   // 1..5, width 1
    FieldParams portNumber;  // 1..32 (maximum set per model), width 2
    FieldParams macAddress;  // 0..255, width 17

    Screen mainMenu;
    Screen systemConfig;
    Screen trunkPorts;
    Screen portConfig;
    Screen vlanMapping;
    Screen staticMac;
    Screen factoryReset;
    Screen systemReset;
    Screen help;
    Screen trunkConfirm;
};

// The items of the built records by role. The model set-up moves the
// buttons of the per-port screens from here to the end of their shortened
// lists, and Port Configuration's page turns move its buttons again.
namespace MainMenuItem {
constexpr int SystemConfig = 0, Trunk = 1, PortConfig = 2, Vlan = 3, StaticMac = 4, FactoryReset = 5, SystemReset = 6,
              Help = 7, Exit = 8;
}
namespace SystemConfigItem {
constexpr int AgingControl = 0, AgingTime = 1, Apply = 2, Exit = 3, HardwareVersion = 7;
}
namespace TrunkItem {  // items 0 to 7 are trunks 1 to 8
constexpr int Apply = 8, Exit = 9;
}
namespace PortConfigItem {
// Three rows, each a header followed by its port cells: eight for Flow
// Control and Security, two for Full Duplex.
constexpr int FlowHeader = 0, SecurityHeader = 9, DuplexHeader = 18;
constexpr int FirstHeading = 1;  // the Flow Control cells carry the column headings as labels
constexpr int Caption = 10;      // the first Security cell carries the page caption as its label
constexpr int PreviousPage = 21, NextPage = 22, Apply = 23, Exit = 24;
}  // namespace PortConfigItem
namespace VlanMappingItem {  // items 1 to 32 are ports 1 to 32
constexpr int VlanId = 0;
constexpr int Previous = 33, Next = 34, Apply = 35, Exit = 36;
}  // namespace VlanMappingItem
namespace HelpItem {
constexpr int PreviousPage = 0, NextPage = 1, Exit = 2;
}

}  // namespace morvale
