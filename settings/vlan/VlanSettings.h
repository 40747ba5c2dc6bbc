#pragma once
#include <algorithm>
#include <optional>

#include "access/EepromWriter.h"
#include "settings/TrunkFlags.h"
#include "settings/VlanStore.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The VLAN Mapping screen's callbacks (VlanMapping.cpp) and the VLAN apply
// that turns the table into forwarding masks (VlanApply.cpp).
class VlanSettings {
public:
    // Puts every load of the table on the screen's cells.
    VlanSettings(ScreenEngine& engine, EepromWriter& writer, VlanStore& store, const TrunkFlags& trunks);
    VlanSettings(const VlanSettings&) = delete;
    VlanSettings& operator=(const VlanSettings&) = delete;

    void vlanCellCallback(Screen& screen, const char* direction);
    void vlanCellToggled(Screen& screen);
    void previousVlan(Screen& screen, const char* direction);
    void nextVlan(Screen& screen, const char* direction);
    void applyVlans(Screen& screen, const char* direction);

private:
    int portCount() const;
    // The port cells into row currentVlan, and row currentVlan onto the cells
    // and the VLAN ID (drawn in the colours in force).
    void saveCells(Screen& screen);
    void putRow(Screen& screen);  // the texts only
    void showRow(Screen& screen);
    // The parts of the apply around its steps: the refusal of a port left
    // alone, the masks into ConfigImage, the applied list into the store
    // (without the automatic VLAN; false when it was not stored and read
    // back), and the outcome on the status line.
    void refuseLonePort(Screen& screen, int port);
    void putMasks(const std::array<PortMask, 32>& masks);
    bool storeApplied(bool automaticAdded);
    // `store`: where the list was to go.
    void showApplyResult(Screen& screen, ApplyOutcome outcome, bool stored,
                         std::optional<layout::VlanStorePlace> store);
    // After a store write failed: VLAN 1 of the table as applied on the screen.
    void showAppliedTable(Screen& screen);

    ScreenEngine& engine_;
    EepromWriter& writer_;
    VlanStore& store_;
    const TrunkFlags& trunks_;
};

}  // namespace morvale
