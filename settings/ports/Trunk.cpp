#include "settings/ports/TrunkSettings.h"

namespace morvale {

void TrunkSettings::fillTrunkScreen() {}
void TrunkSettings::applyTrunk(Screen&, const char*) {}
void TrunkSettings::buildForwardMasks(const std::array<uint8_t, 8>&) {}
void TrunkSettings::fixStaticMacDestinations() {}

}  // namespace morvale
