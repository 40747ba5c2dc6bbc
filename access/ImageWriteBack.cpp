#include "access/ImageWriteBack.h"

namespace morvale {

namespace {
constexpr unsigned ChecksumAddress = 0x5E;
}  // namespace

uint8_t ImageWriteBack::updateChecksums() { return updateChecksums(link_.images.ConfigImage); }

uint8_t ImageWriteBack::updateChecksums(Image& image) {
    ParallelPort& port = link_.port;
    TwoWireBus& bus = link_.bus;
    const int lastChip = link_.lastChip();

    // The checksum covers what the EEPROM really holds, so it is summed from
    // the chip, never from the image.
    for (int chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        uint8_t sum = 0;
        for (unsigned address = 0; address < ChecksumAddress; ++address)
            sum = static_cast<uint8_t>(sum + bus.eepromReadByte(address));
        const uint8_t checksum = static_cast<uint8_t>(-sum);
        image[chip][ChecksumAddress] = checksum;
        bus.eepromWriteByte(ChecksumAddress, checksum);
    }

    // A sum of 0 alone proves little: a bus whose every byte reads 0x00
    // sums to 0 too. The bytes must also be the ones the image holds.
    for (int chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        uint8_t sum = 0;
        bool asImage = true;
        for (unsigned address = 0; address <= ChecksumAddress; ++address) {
            const uint8_t byte = bus.eepromReadByte(address);
            sum = static_cast<uint8_t>(sum + byte);
            asImage = asImage && byte == image[chip][address];
        }
        if (sum != 0 || !asImage) return 0;
    }
    return 1;
}

bool ImageWriteBack::readBackMatches(const Bank& bank, unsigned first, unsigned last) {
    for (unsigned address = first; address <= last; ++address)
        if (link_.bus.eepromReadByte(address) != bank[address]) return false;
    return true;
}

uint8_t ImageWriteBack::writeDefaultsToSwitch() {
    ParallelPort& port = link_.port;
    TwoWireBus& bus = link_.bus;
    SwitchImages& images = link_.images;
    const int lastChip = images.lastChip;

    // What the chips are to hold: the defaults, with the checksums the
    // update finds for them.
    Image written = images.DefaultImage;
    for (int chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        for (unsigned address = 0; address < 256; ++address)
            bus.eepromWriteByte(address, written[chip][address]);
    }

    const uint8_t checksumsGood = updateChecksums(written);

    // Read back after the checksum update, as every APPLY does, so that a
    // bus that fails during the update cannot pass. Every chip is read back,
    // even after one has already differed.
    uint8_t failed = 0;
    Image readBack{};
    for (int chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        for (unsigned address = 0; address < 256; ++address) readBack[chip][address] = bus.eepromReadByte(address);
        if (readBack[chip] != written[chip]) failed = 1;
    }

    vlanEeprom_.eraseVlanEeprom();

    // The image follows the switch only when every chip took its defaults.
    if (!failed)
        for (int chip = 0; chip <= lastChip; ++chip) images.ConfigImage[chip] = readBack[chip];
    // A chip whose checksum did not verify would reject its EEPROM: that is
    // a failed reset too.
    return (failed || !checksumsGood) ? 1 : 0;
}

}  // namespace morvale
