#include "access/EepromWriter.h"

#include "access/SwitchLayout.h"
#include "platform/Termination.h"

namespace morvale {

namespace {
// What the checksum is renewed from, and what is verified with it.
constexpr EepromRange Summed = layout::ChecksummedBytes;
constexpr EepromRange Verified{layout::ChecksummedBytes.first, layout::Checksum};

// Whether a chip's checksum must be renewed after these changes.
bool touchesChecksum(const std::vector<ByteChange>& changes) {
    for (const ByteChange& change : changes)
        if (change.at <= layout::Checksum) return true;
    return false;
}
}  // namespace

// ---------------------------------------------------------------- the APPLY screens' ranges

ApplyOutcome EepromWriter::apply(std::span<const ApplyRange> ranges) {
    return TerminationSignals::runUninterrupted([&] {
        write(ranges);
        // Both run whatever the other finds: the checksums are renewed on
        // every chip, and every range that is read back is read.
        const bool checksumsVerified = renewChecksums(link_.images.ConfigImage);
        const bool readBackMatched = readBack(ranges);
        return outcomeOf(checksumsVerified && readBackMatched);
    });
}

const Bank& EepromWriter::source(const ApplyRange& range, uint8_t chip) {
    return link_.bank(range.source == ApplySource::SwitchWide ? uint8_t{0} : chip);
}

void EepromWriter::write(std::span<const ApplyRange> ranges) {
    for (uint8_t chip = 0; chip <= link_.lastChip(); ++chip) {
        link_.port.selectBus(chip);
        Bank& bank = link_.bank(chip);
        for (const ApplyRange& range : ranges) {
            const Bank& from = source(range, chip);
            for (EepromAddress a : range.bytes) {
                // A chip's bank stays the copy of what the chip holds, which
                // the checksum update compares the chip with.
                bank[a.offset] = from[a.offset];
                link_.bus.eepromWriteByte(a, from[a.offset]);
            }
        }
    }
}

bool EepromWriter::readBack(std::span<const ApplyRange> ranges) {
    bool matched = true;
    for (uint8_t chip = 0; chip <= link_.lastChip(); ++chip) {
        link_.port.selectBus(chip);
        for (const ApplyRange& range : ranges) {
            if (range.readBack == ReadBack::Skip || matches(source(range, chip), range.bytes)) continue;
            matched = false;
            if (range.readBack == ReadBack::StopSwitch) return false;
        }
    }
    return matched;
}

bool EepromWriter::matches(const Bank& expected, EepromRange bytes) {
    for (EepromAddress a : bytes)
        if (link_.bus.eepromReadByte(a) != expected[a.offset]) return false;
    return true;
}

// ---------------------------------------------------------------- whole images, by their differences

std::vector<ChipChanges> EepromWriter::differences(const Image& wanted) const {
    std::vector<ChipChanges> chips;
    for (size_t chip = 0; chip <= link_.lastChip(); ++chip) {
        const Bank& current = link_.images.ConfigImage[chip];
        ChipChanges& plan = chips.emplace_back();
        plan.wanted = wanted[chip];
        plan.wanted[layout::Checksum.offset] = layout::checksumOf(plan.wanted);
        for (EepromAddress a : layout::WholeEeprom)
            if (plan.wanted[a.offset] != current[a.offset])
                plan.changes.push_back({a, current[a.offset], plan.wanted[a.offset]});
    }
    return chips;
}

ApplyOutcome EepromWriter::writeDifferences(std::vector<ChipChanges>& chips) {
    return TerminationSignals::runUninterrupted([&] {
        TwoWireBus& bus = link_.bus;
        for (size_t chip = 0; chip < chips.size(); ++chip) {
            ChipChanges& plan = chips[chip];
            if (plan.changes.empty()) continue;
            link_.port.selectBus(static_cast<uint8_t>(chip));
            Bank& bank = link_.bank(static_cast<uint8_t>(chip));
            for (const ByteChange& change : plan.changes) {
                if (change.at == layout::Checksum) continue;  // renewed from the chip below
                bank[change.at.offset] = change.to;
                bus.eepromWriteByte(change.at, change.to);
                ++plan.written;
            }
        }
        // Renewed from what each chip now holds, as after every APPLY, but
        // written only where it differs from the checksum the chip holds.
        for (size_t chip = 0; chip < chips.size(); ++chip) {
            if (!touchesChecksum(chips[chip].changes)) continue;
            const uint8_t checksum = checksumOnChip(static_cast<uint8_t>(chip));
            uint8_t& held = link_.bank(static_cast<uint8_t>(chip))[layout::Checksum.offset];
            if (checksum == held) continue;
            held = checksum;
            bus.eepromWriteByte(layout::Checksum, checksum);
            ++chips[chip].written;
        }
        bool allVerified = true;
        for (size_t chip = 0; chip < chips.size(); ++chip) {
            ChipChanges& plan = chips[chip];
            if (plan.changes.empty()) continue;
            link_.port.selectBus(static_cast<uint8_t>(chip));
            for (EepromAddress a : layout::WholeEeprom) {
                if (bus.eepromReadByte(a) == plan.wanted[a.offset]) continue;
                if (!plan.firstDiffering) plan.firstDiffering = a;
                ++plan.differing;
            }
            plan.outcome = outcomeOf(plan.differing == 0);
            allVerified = allVerified && plan.differing == 0;
        }
        return outcomeOf(allVerified);
    });
}

// ---------------------------------------------------------------- whole images, every byte

ApplyOutcome EepromWriter::writeImages(const Image& images) {
    return TerminationSignals::runUninterrupted([&] {
        ParallelPort& port = link_.port;
        TwoWireBus& bus = link_.bus;
        const uint8_t lastChip = link_.lastChip();

        // What the chips are to hold: `images`, with the checksums the
        // update finds for them.
        Image written = images;
        for (uint8_t chip = 0; chip <= lastChip; ++chip) {
            port.selectBus(chip);
            for (EepromAddress a : layout::WholeEeprom) bus.eepromWriteByte(a, written[chip][a.offset]);
        }

        const bool checksumsGood = renewChecksums(written);

        // Read back after the checksum update, as every APPLY does, so that a
        // bus that fails during the update cannot pass. Every chip is read
        // back, even after one has already differed.
        bool differs = false;
        Image readBack{};
        for (uint8_t chip = 0; chip <= lastChip; ++chip) {
            port.selectBus(chip);
            for (EepromAddress a : layout::WholeEeprom) readBack[chip][a.offset] = bus.eepromReadByte(a);
            if (readBack[chip] != written[chip]) differs = true;
        }

        // The image follows the switch only when every chip took its bytes.
        if (!differs)
            for (uint8_t chip = 0; chip <= lastChip; ++chip) link_.images.ConfigImage[chip] = readBack[chip];
        // A chip whose checksum did not verify would reject its EEPROM.
        return outcomeOf(!differs && checksumsGood);
    });
}

// ---------------------------------------------------------------- single bytes

ApplyOutcome EepromWriter::writeByte(uint8_t chip, EepromAddress at, uint8_t value) {
    return TerminationSignals::runUninterrupted([&] {
        if (link_.port.currentBus() != chip) link_.port.selectBus(chip);
        link_.bank(chip)[at.offset] = value;
        link_.bus.eepromWriteByte(at, value);
        return outcomeOf(link_.bus.eepromReadByte(at) == value);
    });
}

// ---------------------------------------------------------------- checksums

ApplyOutcome EepromWriter::renewChecksums() {
    return TerminationSignals::runUninterrupted([&] { return outcomeOf(renewChecksums(link_.images.ConfigImage)); });
}

uint8_t EepromWriter::checksumOnChip(uint8_t chip) {
    link_.port.selectBus(chip);
    // The checksum covers what the EEPROM really holds, so it is summed from
    // the chip, never from the image.
    uint8_t sum = 0;
    for (EepromAddress a : Summed) sum = static_cast<uint8_t>(sum + link_.bus.eepromReadByte(a));
    return static_cast<uint8_t>(-sum);
}

bool EepromWriter::renewChecksums(Image& image) {
    ParallelPort& port = link_.port;
    TwoWireBus& bus = link_.bus;
    const uint8_t lastChip = link_.lastChip();

    for (uint8_t chip = 0; chip <= lastChip; ++chip) {
        const uint8_t checksum = checksumOnChip(chip);
        image[chip][layout::Checksum.offset] = checksum;
        bus.eepromWriteByte(layout::Checksum, checksum);
    }

    // A sum of 0 alone proves little: a bus whose every byte reads 0x00
    // sums to 0 too. The bytes must also be the ones the image holds.
    for (uint8_t chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(chip);
        uint8_t sum = 0;
        bool asImage = true;
        for (EepromAddress a : Verified) {
            const uint8_t byte = bus.eepromReadByte(a);
            sum = static_cast<uint8_t>(sum + byte);
            asImage = asImage && byte == image[chip][a.offset];
        }
        if (sum != 0 || !asImage) return false;
    }
    return true;
}

}  // namespace morvale
