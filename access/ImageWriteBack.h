#pragma once
#include <cstdint>

#include "access/SwitchLink.h"

namespace morvale {

class VlanStore;

// Checksum renewal and verification, and the full write-back of the defaults.
class ImageWriteBack {
public:
    ImageWriteBack(SwitchLink& link, VlanStore& vlanStore) : link_(link), vlanStore_(vlanStore) {}

    // Renews offset 0x5E of every chip from what the EEPROM holds, in the
    // chip and in `image`; 1 when every chip then sums to 0 and its bytes
    // 0x00..0x5E read back as `image` holds them (a dead bus can sum to 0).
    uint8_t updateChecksums(Image& image);
    // The same against ConfigImage, after an APPLY.
    uint8_t updateChecksums();
    // Writes DefaultImage to every chip, renews the checksums and reads every
    // byte back. Note the sense: 0 when every byte read back as written, 1
    // when any differs or a checksum does not verify.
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
