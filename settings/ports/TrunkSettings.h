#pragma once
#include "access/EepromWriter.h"
#include "access/SwitchLink.h"
#include "settings/TrunkFlags.h"
#include "settings/VlanStore.h"
#include "ui/ScreenEngine.h"
#include "ui/SettingsScreen.h"

namespace morvale {

namespace TrunkItem {  // items 0 to 7 are trunks 1 to 8
constexpr int Apply = 8, Exit = 9;
}

// The Trunk Port Assignment screen. It keeps the trunk flags, which it loads
// from the switch and sets on APPLY.
class TrunkSettings final : public TrunkFlags, public SettingsScreen {
public:
    TrunkSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer, VlanStore& vlanStore);

    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "Trunk Port Assignment"; }
    // Two trunks a chip.
    void fitModel(const ModelInfo& model) override;
    void fill() override { fillTrunkScreen(); }

    // The options of the trunk cells.
    const OptionList& checkCell() const { return checkCell_; }

    // The box asking before an APPLY that discards the VLANs; drawn over the screen.
    Screen confirm;

    void fillTrunkScreen();
    void applyTrunk(Screen& screen, const char* direction);
    // Re-points the stored static MAC entries at the trunks of their ports,
    // on the chips and in ConfigImage; false when a rewritten byte did not
    // read back or the bus stopped answering.
    bool fixStaticMacDestinations();

private:
    ScreenEngine& engine_;
    SwitchLink& link_;
    EepromWriter& writer_;
    VlanStore& vlanStore_;
    const OptionList checkCell_{CheckOff, CheckOn};
    Screen screen_;
};

}  // namespace morvale
