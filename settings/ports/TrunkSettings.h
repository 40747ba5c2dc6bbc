#pragma once
#include <array>
#include <cstdint>

#include "access/EepromWriter.h"
#include "settings/TrunkFlags.h"
#include "settings/VlanStore.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The Trunk Port Assignment screen and the forwarding-mask rebuild that
// trunking implies. It keeps the trunk flags, which it loads from the switch
// and sets on APPLY.
class TrunkSettings : public TrunkFlags {
public:
    TrunkSettings(ScreenEngine& engine, EepromWriter& writer, VlanStore& vlanStore)
        : engine_(engine), writer_(writer), vlanStore_(vlanStore) {}

    void fillTrunkScreen();
    void applyTrunk(Screen& screen, const char* direction);
    void buildForwardMasks(const std::array<uint8_t, 8>& groupSizes);
    // Re-points the stored static MAC entries at the trunks of their ports,
    // on the chips and in ConfigImage; false when a rewritten byte did not
    // read back or the bus stopped answering.
    bool fixStaticMacDestinations();

private:
    ScreenEngine& engine_;
    EepromWriter& writer_;
    VlanStore& vlanStore_;
};

}  // namespace morvale
