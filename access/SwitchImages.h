#pragma once
#include <cstdint>

#include "access/EepromBytes.h"

namespace morvale {

// Factory contents of every bank before the defaults file and the probe adapt them.
Image builtInDefaults();

// The program's copies of the switch chips' EEPROMs.
struct SwitchImages {
    Image ConfigImage{};                     // what the switch holds, kept in step by every APPLY
    Image DefaultImage = builtInDefaults();  // what Factory Reset writes
    uint8_t lastChip = 0;                    // index of the last chip present

    int ports() const { return 8 * (lastChip + 1); }
};

}  // namespace morvale
