#pragma once
#include <algorithm>
#include <optional>

#include "access/ApplyWriter.h"
#include "access/SwitchLink.h"
#include "settings/TrunkFlags.h"
#include "settings/VlanStore.h"
#include "ui/ScreenEngine.h"
#include "ui/SettingsScreen.h"

namespace morvale {

namespace VlanMappingItem {  // items 1 to 32 are ports 1 to 32
constexpr int VlanId = 0;
constexpr int Previous = 33, Next = 34, Apply = 35, Exit = 36;
}  // namespace VlanMappingItem

// The VLAN Mapping screen (VlanMapping.cpp): the VLAN shown, a cell per port
// in four rows of eight, then the buttons; and the VLAN apply that turns the
// table into forwarding masks (VlanApply.cpp).
class VlanSettings final : public SettingsScreen {
public:
    // Puts every load of the table on the screen's cells.
    VlanSettings(ScreenEngine& engine, SwitchLink& link, ApplyWriter& writer, VlanStore& store,
                 const TrunkFlags& trunks);

    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "VLAN Mapping"; }
    // The unit's ports and its number of VLANs.
    void fitModel(const ModelInfo& model) override;
    // The table from the store, VLAN 1 on the cells.
    void fill() override { store_.loadVlanTable(); }
    // From PREVIOUS back to the first port of the last row.
    int rowStart(int landed) const override;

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
    SwitchLink& link_;
    ApplyWriter& writer_;
    VlanStore& store_;
    const TrunkFlags& trunks_;
    const OptionList checkCell_{CheckOff, CheckOn};
    Screen screen_;
};

}  // namespace morvale
