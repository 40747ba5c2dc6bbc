#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "access/ApplyOutcome.h"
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

// A byte of a chip's EEPROM that a change of the whole image changes.
struct ByteChange {
    EepromAddress at;
    uint8_t from;  // what the chip holds
    uint8_t to;    // what it is to hold
};

// One chip's part of a change to a whole image: what it is to hold, the
// bytes that differ, and after the writes, how it read back.
struct ChipChanges {
    Bank wanted{};
    std::vector<ByteChange> changes;          // ascending addresses, the checksum among them when it changes
    int written = 0;                          // byte writes made, the renewed checksum's included
    ApplyOutcome outcome = ApplyOutcome::Ok;  // Failed: a byte read back otherwise than wanted
    int differing = 0;                        // bytes that read back otherwise
    std::optional<EepromAddress> firstDiffering;
};

// The one way the program changes the chips' EEPROMs: writes bytes on the
// chips, renews their checksums from what they then hold, reads back by the
// caller's rule and reports the outcome; ConfigImage follows what is
// written. Each operation runs as one sequence that a signal does not cut
// (inside a longer one of the caller's, it joins that).
class EepromWriter {
public:
    explicit EepromWriter(SwitchLink& link) : link_(link) {}

    // An APPLY, once its new values are in ConfigImage. For each chip in
    // ascending order: selects its bus and writes `ranges` in the order
    // given, each in ascending address order. Then renews the checksums and
    // reads back as each range says. Failed when a checksum does not verify
    // or a byte read back differs; ConfigImage keeps the new values either
    // way.
    ApplyOutcome apply(std::span<const ApplyRange> ranges);

    // The changes that make chips 0 .. lastChip hold `wanted`, against
    // ConfigImage (what the chips hold), with each chip's checksum computed
    // afresh over its wanted bytes. Writes nothing.
    std::vector<ChipChanges> differences(const Image& wanted) const;
    // Makes the chips hold what `chips` (from differences()) wants, writing
    // only the bytes that differ: for each chip with changes, in ascending
    // order, writes them (the checksum excepted) in ascending address order;
    // then, for each chip whose checksummed bytes or checksum changed, sums
    // what the chip holds and writes the checksum where it differs; then
    // reads every changed chip back whole into its outcome. Failed when any
    // chip read back otherwise.
    ApplyOutcome writeDifferences(std::vector<ChipChanges>& chips);

    // Writes every byte of `images` to every chip, renews the checksums,
    // then reads every chip back whole; even after one chip differed, the
    // others are read. ConfigImage takes what was read back only when every
    // chip held what was written; otherwise it is left entirely as it was.
    // Failed when a byte differed or a checksum does not verify.
    ApplyOutcome writeImages(const Image& images);

    // One byte the checksum does not cover, on `chip` (its bus selected
    // unless it already is), read back at once; its bank follows.
    ApplyOutcome writeByte(uint8_t chip, EepromAddress at, uint8_t value);

    // Renews the checksum of every chip from what the EEPROM holds, in the
    // chip and in ConfigImage; Ok when every chip then sums to 0 and its
    // bytes up to the checksum read back as ConfigImage holds them (a dead
    // bus can sum to 0).
    ApplyOutcome renewChecksums();
    // The checksum of what one chip's EEPROM holds, summed from the chip
    // (its bus is selected first).
    uint8_t checksumOnChip(uint8_t chip);

private:
    // The checksum renewal against `image`, which takes the new checksums.
    bool renewChecksums(Image& image);
    const Bank& source(const ApplyRange& range, uint8_t chip);
    void write(std::span<const ApplyRange> ranges);
    bool readBack(std::span<const ApplyRange> ranges);
    // Compares `bytes` of the selected chip with `expected` up to the first difference.
    bool matches(const Bank& expected, EepromRange bytes);

    SwitchLink& link_;
};

}  // namespace morvale
