#pragma once
#include "access/EepromWriter.h"
#include "settings/VlanStore.h"
#include "settings/ports/PortSettings.h"
#include "settings/ports/TrunkSettings.h"
#include "settings/system/StaticMacSettings.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The settings refresh that fills every settings screen from the switch
// data (SettingsRefresh.cpp), and the System Configuration screen's aging
// settings (SystemConfig.cpp).
class SystemSettings {
public:
    SystemSettings(ScreenEngine& engine, EepromWriter& writer, PortSettings& ports, TrunkSettings& trunks,
                   VlanStore& vlanStore, StaticMacSettings& staticMac)
        : engine_(engine),
          writer_(writer),
          ports_(ports),
          trunks_(trunks),
          vlanStore_(vlanStore),
          staticMac_(staticMac) {}

    void refreshSettings();
    void agingChoiceChanged(Screen& screen, const char* direction);
    void applySystemConfig(Screen& screen, const char* direction);

private:
    ScreenEngine& engine_;
    EepromWriter& writer_;
    PortSettings& ports_;
    TrunkSettings& trunks_;
    VlanStore& vlanStore_;
    StaticMacSettings& staticMac_;
};

}  // namespace morvale
