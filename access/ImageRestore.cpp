/*
 * Puts saved EEPROM contents back on the switch with as few byte writes as it can. The plan is
 * made from ConfigImage alone, without touching a bus, and the restore then works through it in
 * three passes over the chips: data bytes, checksums, read-back. ConfigImage must still match the
 * chips at that point, because bytes the plan found equal are not written. Counts and results go
 * into the same ChipRestore entries the plan produced.
 */
#include "access/ImageRestore.h"

#include "access/SwitchLayout.h"

namespace morvale {

namespace {
// Whether a chip's checksum must be renewed after these changes.
bool touchesChecksum(const std::vector<ByteChange>& changes) {
    // The checksum byte counts too: a chip whose only change is its checksum still has it renewed.
    for (const ByteChange& change : changes)
        if (change.at <= layout::Checksum) return true;
    return false;
}
}  // namespace

Bank restoredBank(const Bank& saved, const Bank& current) {
    Bank bank = saved;
    bank[layout::Version.offset] = current[layout::Version.offset];
    // Computed last, when the version byte is already the one that stays.
    bank[layout::Checksum.offset] = layout::checksumOf(bank);
    return bank;
}

std::vector<ChipRestore> ImageRestore::plan(const Image& saved) const {
    std::vector<ChipRestore> chips;
    for (size_t chip = 0; chip <= link_.lastChip(); ++chip) {
        const Bank& current = link_.images.ConfigImage[chip];
        // A chip without changes gets an entry too, so that an index in the list is the chip
        // number.
        ChipRestore& restore = chips.emplace_back();
        restore.wanted = restoredBank(saved[chip], current);
        for (EepromAddress a : layout::WholeEeprom)
            if (restore.wanted[a.offset] != current[a.offset])
                restore.changes.push_back({a, current[a.offset], restore.wanted[a.offset]});
    }
    return chips;
}

void ImageRestore::restore(std::vector<ChipRestore>& chips) {
    TwoWireBus& bus = link_.bus;
    for (size_t chip = 0; chip < chips.size(); ++chip) {
        ChipRestore& restore = chips[chip];
        if (restore.changes.empty()) continue;
        link_.port.selectBus(static_cast<uint8_t>(chip));
        Bank& bank = link_.bank(static_cast<uint8_t>(chip));
        for (const ByteChange& change : restore.changes) {
            if (change.at == layout::Checksum) continue;  // renewed from the chip below
            bank[change.at.offset] = change.to;
            bus.eepromWriteByte(change.at, change.to);
            ++restore.written;
        }
    }
    // Renewed from what each chip now holds, as after every APPLY, but
    // written only where it differs from the checksum the chip holds.
    for (size_t chip = 0; chip < chips.size(); ++chip) {
        if (!touchesChecksum(chips[chip].changes)) continue;
        // This also leaves the chip's bus selected, which the checksum write below relies on.
        const uint8_t checksum = writeBack_.checksumOnChip(static_cast<uint8_t>(chip));
        uint8_t& held = link_.bank(static_cast<uint8_t>(chip))[layout::Checksum.offset];
        if (checksum == held) continue;
        held = checksum;
        bus.eepromWriteByte(layout::Checksum, checksum);
        ++chips[chip].written;
    }
    for (size_t chip = 0; chip < chips.size(); ++chip) {
        ChipRestore& restore = chips[chip];
        if (restore.changes.empty()) continue;
        link_.port.selectBus(static_cast<uint8_t>(chip));
        for (EepromAddress a : layout::WholeEeprom) {
            if (bus.eepromReadByte(a) == restore.wanted[a.offset]) continue;
            if (!restore.firstDiffering) restore.firstDiffering = a;
            ++restore.differing;
        }
        restore.verified = restore.differing == 0;
    }
}

}  // namespace morvale
