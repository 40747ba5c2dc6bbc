#pragma once
#include <cstdint>

#include "access/SwitchLink.h"

namespace morvale {

// The VLAN definitions' store as the full write-back sees it: the factory
// defaults leave the VLAN EEPROM, when one answers on its bus, empty.
class VlanEepromEraser {
public:
    // Probes for the VLAN EEPROM and zeroes its list when it answers; false
    // when the store is not the one the definitions were read from, or the
    // list did not read back empty.
    virtual bool eraseVlanEeprom() = 0;

protected:
    ~VlanEepromEraser() = default;
};

// Checksum renewal and verification, and the full write-back of the defaults.
class ImageWriteBack {
public:
    ImageWriteBack(SwitchLink& link, VlanEepromEraser& vlanEeprom) : link_(link), vlanEeprom_(vlanEeprom) {}

    // Renews the checksum of every chip from what the EEPROM holds, in the
    // chip and in `image`; 1 when every chip then sums to 0 and its bytes up
    // to the checksum read back as `image` holds them (a dead bus can sum to 0).
    uint8_t updateChecksums(Image& image);
    // The same against ConfigImage, after an APPLY.
    uint8_t updateChecksums();
    // The checksum of what one chip's EEPROM holds, summed from the chip
    // (its bus is selected first).
    uint8_t checksumOnChip(uint8_t chip);
    // Writes DefaultImage to every chip, renews the checksums, reads every
    // byte back and empties the VLAN EEPROM. Note the sense: 0 when every
    // byte read back as written, 1 when any differs, a checksum does not
    // verify or the VLAN EEPROM could not be emptied.
    uint8_t writeDefaultsToSwitch();

private:
    SwitchLink& link_;
    VlanEepromEraser& vlanEeprom_;
};

}  // namespace morvale
