#pragma once
#include <algorithm>
#include <optional>

#include "access/EepromWriter.h"
#include "settings/TrunkFlags.h"
#include "settings/VlanStore.h"
#include "settings/VlanRows.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The VLAN Mapping screen: its table of VLANs, loaded from the VLAN store,
// and its callbacks (VlanMapping.cpp), and the VLAN apply that turns the
// table into forwarding masks and stores it (VlanApply.cpp).
class VlanSettings {
public:
    VlanSettings(ScreenEngine& engine, EepromWriter& writer, VlanStore& store, const TrunkFlags& trunks)
        : engine_(engine), writer_(writer), store_(store), trunks_(trunks) {}
    VlanSettings(const VlanSettings&) = delete;
    VlanSettings& operator=(const VlanSettings&) = delete;

    VlanRows VlanTable{};
    uint8_t currentVlan = 0;  // the row on show
    uint8_t lastVlan = 0;     // number of VLANs minus one; 0 for none or one
    uint8_t maxVlans = 8;     // VLANs the screen offers

    // Rebuilds the table from the store with VLAN 1 current, and puts VLAN 1
    // on the screen's cells, without drawing.
    void loadVlanTable();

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
