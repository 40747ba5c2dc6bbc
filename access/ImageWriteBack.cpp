#include "access/ImageWriteBack.h"

#include "access/SwitchLayout.h"

namespace morvale {

namespace {
// What the checksum is renewed from, and what is verified with it.
constexpr EepromRange Summed = layout::ChecksummedBytes;
constexpr EepromRange Verified{layout::ChecksummedBytes.first, layout::Checksum};
}  // namespace

uint8_t ImageWriteBack::updateChecksums() { return updateChecksums(link_.images.ConfigImage); }

uint8_t ImageWriteBack::checksumOnChip(uint8_t chip) {
    link_.port.selectBus(chip);
    // The checksum covers what the EEPROM really holds, so it is summed from
    // the chip, never from the image.
    uint8_t sum = 0;
    for (EepromAddress a : Summed) sum = static_cast<uint8_t>(sum + link_.bus.eepromReadByte(a));
    return static_cast<uint8_t>(-sum);
}

uint8_t ImageWriteBack::updateChecksums(Image& image) {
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
        if (sum != 0 || !asImage) return 0;
    }
    return 1;
}

uint8_t ImageWriteBack::writeDefaultsToSwitch() {
    ParallelPort& port = link_.port;
    TwoWireBus& bus = link_.bus;
    SwitchImages& images = link_.images;
    const uint8_t lastChip = images.lastChip;

    // What the chips are to hold: the defaults, with the checksums the
    // update finds for them.
    Image written = images.DefaultImage;
    for (uint8_t chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(chip);
        for (EepromAddress a : layout::WholeEeprom) bus.eepromWriteByte(a, written[chip][a.offset]);
    }

    const uint8_t checksumsGood = updateChecksums(written);

    // Read back after the checksum update, as every APPLY does, so that a
    // bus that fails during the update cannot pass. Every chip is read back,
    // even after one has already differed.
    uint8_t failed = 0;
    Image readBack{};
    for (uint8_t chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(chip);
        for (EepromAddress a : layout::WholeEeprom) readBack[chip][a.offset] = bus.eepromReadByte(a);
        if (readBack[chip] != written[chip]) failed = 1;
    }

    const bool vlansErased = vlanEeprom_.eraseVlanEeprom();

    // The image follows the switch only when every chip took its defaults.
    if (!failed)
        for (uint8_t chip = 0; chip <= lastChip; ++chip) images.ConfigImage[chip] = readBack[chip];
    // A chip whose checksum did not verify would reject its EEPROM, and VLANs
    // left in the VLAN EEPROM would not be what the defaults' masks
    // implement: either is a failed reset too.
    return (failed || !checksumsGood || !vlansErased) ? 1 : 0;
}

}  // namespace morvale
