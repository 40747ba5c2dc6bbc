#include "access/ApplyWriter.h"

#include "platform/Termination.h"

namespace morvale {

ApplyOutcome ApplyWriter::apply(std::span<const ApplyRange> ranges) {
    return TerminationSignals::runUninterrupted([&] {
        write(ranges);
        // Both run whatever the other finds: the checksums are renewed on
        // every chip, and every range that is read back is read.
        const bool checksumsVerified = writeBack_.updateChecksums() == 1;
        const bool readBackMatched = readBack(ranges);
        return checksumsVerified && readBackMatched ? ApplyOutcome::Ok : ApplyOutcome::Failed;
    });
}

const Bank& ApplyWriter::source(const ApplyRange& range, uint8_t chip) {
    return link_.bank(range.source == ApplySource::SwitchWide ? uint8_t{0} : chip);
}

void ApplyWriter::write(std::span<const ApplyRange> ranges) {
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

bool ApplyWriter::readBack(std::span<const ApplyRange> ranges) {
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

bool ApplyWriter::matches(const Bank& expected, EepromRange bytes) {
    for (EepromAddress a : bytes)
        if (link_.bus.eepromReadByte(a) != expected[a.offset]) return false;
    return true;
}

}  // namespace morvale
