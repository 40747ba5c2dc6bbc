#pragma once
#include "ui/ScreenRecords.h"

namespace morvale {

// Every screen record as built for the largest unit (32 ports, four chips),
// before the model set-up and the settings refresh change it. Callbacks are
// bound afterwards by the subsystems that own them.
struct ScreenCatalogue {
    ScreenCatalogue();
    ScreenCatalogue(const ScreenCatalogue&) = delete;
    ScreenCatalogue& operator=(const ScreenCatalogue&) = delete;

    OptionList checkCell;  // "<   >", "< V >"
    OptionList aging;      // "<Disable>", "<Enable >"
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

// Item indexes that the settings rely on.
namespace SystemConfigItem {
constexpr int AgingControl = 0, AgingTime = 1, Apply = 2, Exit = 3, HardwareVersion = 7;
}
namespace MainMenuItem {
constexpr int SystemConfig = 0, Trunk = 1, PortConfig = 2, Vlan = 3, StaticMac = 4, FactoryReset = 5,
              SystemReset = 6, Help = 7, Exit = 8;
}

}  // namespace morvale
