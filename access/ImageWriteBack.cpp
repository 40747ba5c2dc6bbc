#include "access/ImageWriteBack.h"

#include "settings/vlan/VlanStore.h"

namespace morvale {

namespace {
constexpr unsigned ChecksumAddress = 0x5E;
constexpr unsigned VlanStoreBytes = 0x40;
constexpr uint8_t VlanBus = 3;
}  // namespace

uint8_t ImageWriteBack::updateChecksums() {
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
        link_.bank(chip)[ChecksumAddress] = checksum;
        bus.eepromWriteByte(ChecksumAddress, checksum);
    }

    for (int chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        uint8_t sum = 0;
        for (unsigned address = 0; address <= ChecksumAddress; ++address)
            sum = static_cast<uint8_t>(sum + bus.eepromReadByte(address));
        if (sum != 0) return 0;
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

    for (int chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        for (unsigned address = 0; address < 256; ++address)
            bus.eepromWriteByte(address, images.DefaultImage[chip][address]);
    }

    // Every chip is read back, even after one has already differed.
    uint8_t failed = 0;
    Image readBack{};
    for (int chip = 0; chip <= lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        for (unsigned address = 0; address < 256; ++address) readBack[chip][address] = bus.eepromReadByte(address);
        if (readBack[chip] != images.DefaultImage[chip]) failed = 1;
    }

    const uint8_t checksumsGood = updateChecksums();

    if (vlanStore_.probeVlanEeprom()) {
        port.selectBus(VlanBus);
        for (unsigned address = 0; address < VlanStoreBytes; ++address) bus.eepromWriteByte(address, 0);
    }

    if (!failed) {
        // The image follows the switch only when every chip took its defaults;
        // the checksum byte is the one just written, not the default's.
        for (int chip = 0; chip <= lastChip; ++chip) {
            const uint8_t checksum = images.ConfigImage[chip][ChecksumAddress];
            images.ConfigImage[chip] = readBack[chip];
            images.ConfigImage[chip][ChecksumAddress] = checksum;
        }
    }
    // A chip whose checksum did not verify would reject its EEPROM: that is
    // a failed reset too.
    return (failed || !checksumsGood) ? 1 : 0;
}

}  // namespace morvale
