#pragma once
#include <cstdint>
#include <functional>

#include "ui/ScreenEngine.h"

namespace morvale {

// Fits the catalogue, built for 32 ports, to the unit the probe found:
// shortened per-port screens with their buttons moved up, the VLAN and
// port-number limits, the Full Duplex row, the hardware version; then runs
// the settings refresh. Sets `maxVlans` and the engine's ModelInfo.
void setupForModel(ScreenEngine& engine, uint8_t& maxVlans);

}  // namespace morvale
