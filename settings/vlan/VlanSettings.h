#pragma once
#include <algorithm>
#include <optional>

#include "access/EepromWriter.h"
#include "access/SwitchLink.h"
#include "settings/SettingRules.h"
#include "settings/TrunkFlags.h"
#include "settings/VlanStore.h"
#include "settings/VlanRows.h"
#include "ui/ScreenEngine.h"
#include "ui/SettingsScreen.h"

namespace morvale {

namespace VlanMappingItem {  // items 1 to 32 are ports 1 to 32
constexpr int VlanId = 0;
constexpr int Previous = 33, Next = 34, Apply = 35, Exit = 36;
}  // namespace VlanMappingItem

// The VLAN Mapping screen (VlanMapping.cpp): the VLAN shown, a cell per port
// in four rows of eight, then the buttons, and its table of VLANs, loaded
// from the VLAN store; and the VLAN apply that turns the table into
// forwarding masks and stores it (VlanApply.cpp).
class VlanSettings final : public SettingsScreen {
public:
    VlanSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer, VlanStore& store,
                 const TrunkFlags& trunks);

    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "VLAN Mapping"; }
    // The unit's ports and its number of VLANs.
    void fitModel(const ModelInfo& model) override;
    // The table from the store, VLAN 1 on the cells.
    void fill() override { loadVlanTable(); }
    // From PREVIOUS back to the first port of the last row.
    int rowStart(int landed) const override;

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
    // alone, the applied list into the store (without the automatic VLAN;
    // false when it was not stored and read back), and the outcome on the
    // status line.
    void refuseLonePort(Screen& screen, int port);
    bool storeApplied(const VlanMasks& applied);
    // `store`: where the list was to go.
    void showApplyResult(Screen& screen, ApplyOutcome outcome, bool stored,
                         std::optional<layout::VlanStorePlace> store);
    // After a store write failed: VLAN 1 of the table as applied on the screen.
    void showAppliedTable(Screen& screen);

    ScreenEngine& engine_;
    SwitchLink& link_;
    EepromWriter& writer_;
    VlanStore& store_;
    const TrunkFlags& trunks_;
    const OptionList checkCell_{CheckOff, CheckOn};
    Screen screen_;
};

}  // namespace morvale
