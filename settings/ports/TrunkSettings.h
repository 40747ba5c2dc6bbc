#pragma once
#include <array>
#include <cstdint>

#include "access/ImageWriteBack.h"
#include "settings/vlan/VlanStore.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The Trunk Port Assignment screen and the forwarding-mask rebuild that
// trunking implies.
class TrunkSettings {
public:
    TrunkSettings(ScreenEngine& engine, ImageWriteBack& writeBack, VlanStore& vlanStore)
        : engine_(engine), writeBack_(writeBack), vlanStore_(vlanStore) {}

    std::array<uint8_t, 32> trunkMember{};  // per port index: 1 = trunk member
    uint8_t trunkActive = 0;

    void fillTrunkScreen();
    void applyTrunk(Screen& screen, const char* direction);
    void buildForwardMasks(const std::array<uint8_t, 8>& groupSizes);
    void fixStaticMacDestinations();

private:
    ScreenEngine& engine_;
    ImageWriteBack& writeBack_;
    VlanStore& vlanStore_;
};

}  // namespace morvale
