#pragma once
#include <optional>
#include <vector>

#include "access/ImageWriteBack.h"
#include "access/SwitchImages.h"
#include "access/SwitchLink.h"

namespace morvale {

// A byte of a chip's EEPROM that a restore changes.
struct ByteChange {
    EepromAddress at;
    uint8_t from;  // what the chip holds
    uint8_t to;    // what it is to hold
};

// One chip's part of a restore: what it is to hold, the bytes that differ,
// and after the writes, how it read back.
struct ChipRestore {
    Bank wanted{};
    std::vector<ByteChange> changes;  // ascending addresses, the checksum among them when it changes
    int written = 0;                  // byte writes made, the renewed checksum's included
    bool verified = false;            // every byte read back as wanted
    int differing = 0;                // bytes that read back otherwise
    std::optional<EepromAddress> firstDiffering;
};

// The bytes a chip holds once `saved` is restored onto it: every byte of
// `saved` but the version byte, which stays `current`'s, and the checksum,
// computed afresh over the result.
Bank restoredBank(const Bank& saved, const Bank& current);

// Puts saved EEPROM contents back onto the switch's chips, writing only the
// bytes that differ.
class ImageRestore {
public:
    ImageRestore(SwitchLink& link, ImageWriteBack& writeBack) : link_(link), writeBack_(writeBack) {}

    // What restoring `saved` changes on chips 0 .. lastChip, against
    // ConfigImage (what the probe read).
    std::vector<ChipRestore> plan(const Image& saved) const;

    // For each chip with changes, in ascending order: writes them (the
    // checksum excepted) in ascending address order; then, for each chip
    // whose checksummed bytes or checksum changed, sums what the chip holds
    // and writes the checksum where it differs; then reads every changed
    // chip back whole.
    // ConfigImage follows what was written. The caller makes this part of
    // one uninterrupted sequence.
    void restore(std::vector<ChipRestore>& chips);

private:
    SwitchLink& link_;
    ImageWriteBack& writeBack_;
};

}  // namespace morvale
