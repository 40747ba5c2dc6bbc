#pragma once
#include <cstdint>

#include "access/SwitchLink.h"

namespace morvale {

class VlanStore;

// Checksum renewal and verification, and the full write-back of the defaults.
class ImageWriteBack {
public:
    ImageWriteBack(SwitchLink& link, VlanStore& vlanStore) : link_(link), vlanStore_(vlanStore) {}

    // Renews offset 0x5E of every chip from what the EEPROM holds; 1 when
    // every chip then sums to 0.
    uint8_t updateChecksums();
    // Writes DefaultImage to every chip. Note the sense: 0 when every byte
    // read back equal, 1 when any differs.
    uint8_t writeDefaultsToSwitch();

    // Reads `first`..`last` back from the EEPROM of the selected bus and
    // compares them with `bank`, stopping at the first difference; true when
    // every byte matched.
    bool readBackMatches(const Bank& bank, unsigned first, unsigned last);

private:
    SwitchLink& link_;
    VlanStore& vlanStore_;
};

}  // namespace morvale
