#pragma once
#include <array>
#include <cstdint>

namespace morvale {

using Bank = std::array<uint8_t, 256>;
using Image = std::array<Bank, 4>;  // bank c = switch chip c

// Factory contents of every bank before the defaults file and the probe adapt them.
Image builtInDefaults();

// The program's copies of the switch chips' EEPROMs.
struct SwitchImages {
    Image ConfigImage{};                    // what the switch holds, kept in step by every APPLY
    Image DefaultImage = builtInDefaults();  // what Factory Reset writes
    uint8_t lastChip = 0;                    // index of the last chip present

    int ports() const { return 8 * (lastChip + 1); }
};

}  // namespace morvale
