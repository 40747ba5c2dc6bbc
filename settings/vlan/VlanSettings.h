#pragma once
#include "access/ImageWriteBack.h"
#include "settings/ports/TrunkSettings.h"
#include "settings/vlan/VlanStore.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The VLAN Mapping screen's callbacks (VlanMapping.cpp) and the VLAN apply
// that turns the table into forwarding masks (VlanApply.cpp).
class VlanSettings {
public:
    VlanSettings(ScreenEngine& engine, ImageWriteBack& writeBack, VlanStore& store, TrunkSettings& trunks)
        : engine_(engine), writeBack_(writeBack), store_(store), trunks_(trunks) {}

    void vlanCellCallback(Screen& screen, const char* direction);
    void vlanCellToggled(Screen& screen);
    void previousVlan(Screen& screen, const char* direction);
    void nextVlan(Screen& screen, const char* direction);
    void applyVlans(Screen& screen, const char* direction);

private:
    void saveCells(Screen& screen);
    void showRow(Screen& screen);

    ScreenEngine& engine_;
    ImageWriteBack& writeBack_;
    VlanStore& store_;
    TrunkSettings& trunks_;
};

}  // namespace morvale
