#pragma once
#include <cstdint>
#include <span>

#include "access/ImageWriteBack.h"
#include "access/SwitchImages.h"
#include "access/SwitchLink.h"

namespace morvale {

// Where the bytes of a range come from.
enum class ApplySource : uint8_t {
    ChipBank,    // each chip's own bank of ConfigImage
    SwitchWide,  // bank 0 for every chip, and each chip's bank takes the copy
};

// Whether a range is read back after the checksum update, and what the
// first difference found in it ends.
enum class ReadBack : uint8_t {
    Skip,        // written, never read back
    StopRange,   // ends this range's comparison; the next range and the next chips are still read
    StopSwitch,  // ends the read-back of the whole switch
};

// Bytes a settings screen owns in every chip's EEPROM.
struct ApplyRange {
    EepromRange bytes;
    ApplySource source;
    ReadBack readBack;
};

enum class ApplyOutcome : uint8_t { Ok, Failed };

// How every settings screen's APPLY reaches the switch, once its new values
// are in ConfigImage.
class ApplyWriter {
public:
    ApplyWriter(SwitchLink& link, ImageWriteBack& writeBack) : link_(link), writeBack_(writeBack) {}

    // For each chip in ascending order: selects its bus and writes `ranges`
    // in the order given, each in ascending address order. Then renews the
    // checksums and reads back as each range says. Failed when a checksum
    // does not verify or a byte read back differs; ConfigImage keeps the new
    // values either way. Runs as one sequence that a signal does not cut
    // (inside a longer one of the caller's, it joins that).
    ApplyOutcome apply(std::span<const ApplyRange> ranges);

private:
    const Bank& source(const ApplyRange& range, uint8_t chip);
    void write(std::span<const ApplyRange> ranges);
    bool readBack(std::span<const ApplyRange> ranges);
    // Compares `bytes` of the selected chip with `expected` up to the first difference.
    bool matches(const Bank& expected, EepromRange bytes);

    SwitchLink& link_;
    ImageWriteBack& writeBack_;
};

}  // namespace morvale
