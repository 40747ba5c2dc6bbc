#pragma once
#include "access/EepromWriter.h"
#include "settings/ports/PortSettings.h"
#include "settings/ports/TrunkSettings.h"
#include "settings/system/StaticMacSettings.h"
#include "settings/vlan/VlanSettings.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The settings refresh that fills every settings screen from the switch
// data (SettingsRefresh.cpp), and the System Configuration screen's aging
// settings (SystemConfig.cpp).
class SystemSettings {
public:
    SystemSettings(ScreenEngine& engine, EepromWriter& writer, PortSettings& ports, TrunkSettings& trunks,
                   VlanSettings& vlans, StaticMacSettings& staticMac)
        : engine_(engine), writer_(writer), ports_(ports), trunks_(trunks), vlans_(vlans), staticMac_(staticMac) {}

    void refreshSettings();
    void agingChoiceChanged(Screen& screen, const char* direction);
    void applySystemConfig(Screen& screen, const char* direction);

private:
    ScreenEngine& engine_;
    EepromWriter& writer_;
    PortSettings& ports_;
    TrunkSettings& trunks_;
    VlanSettings& vlans_;
    StaticMacSettings& staticMac_;
};

}  // namespace morvale
