#include "access/SwitchProbe.h"

#include <algorithm>

#include "platform/Termination.h"

namespace morvale {

namespace {
constexpr uint8_t ResetBit = 0x04;
constexpr uint8_t ScratchAddress = 0xF8;
constexpr uint8_t ScratchPattern = 0x55;
constexpr uint8_t VersionAddress = 0x5D;
constexpr uint8_t VersionBadBit = 0x04;
// Detection order; 0x2BC is only ever used when the command line asks for it.
constexpr uint16_t DetectionBases[] = {0x378, 0x3BC, 0x278};
}  // namespace

bool SwitchProbe::cableTest() {
    ParallelPort& port = link_.port;
    const uint16_t base = port.portBase();

    // Remember the reset line as it was before this program first lowered it,
    // so a failed probe can give the port back unchanged.
    const uint8_t control = port.readControl();
    const bool seen = std::any_of(touched_.begin(), touched_.end(),
                                  [base](const TouchedPort& p) { return p.base == base; });
    if (!seen) touched_.push_back(TouchedPort{base, static_cast<uint8_t>(control & ResetBit)});
    port.writeControl(static_cast<uint8_t>(control & ~ResetBit));  // the switch is now held in reset
    port.waitSeconds(1);

    port.selectBus(0);
    TwoWireBus& bus = link_.bus;
    // The scratch byte is part of a static MAC entry: once the test pattern
    // is written, the old byte goes back before a signal is acted on.
    return TerminationSignals::runUninterrupted([&] {
        const uint8_t old = bus.eepromReadByte(ScratchAddress);
        bus.eepromWriteByte(ScratchAddress, ScratchPattern);
        const uint8_t check = bus.eepromReadByte(ScratchAddress);
        if (check != ScratchPattern) return false;
        bus.eepromWriteByte(ScratchAddress, old);
        return true;
    });
}

uint16_t SwitchProbe::detectParallelPort() {
    for (uint16_t base : DetectionBases) {
        link_.port.setPortBase(base);
        if (cableTest()) return base;
    }
    return 0;
}

void SwitchProbe::readChipCount() {
    const uint8_t code = link_.port.readModelCode();
    // Codes 0 and 1 both mean one chip; two bits cannot name a fourth chip.
    link_.images.lastChip = code <= 1 ? 0 : static_cast<uint8_t>(code - 1);
}

uint8_t SwitchProbe::probeSwitch(uint16_t requestedBase) {
    ParallelPort& port = link_.port;
    TwoWireBus& bus = link_.bus;
    SwitchImages& images = link_.images;

    uint16_t base = detectParallelPort();
    if (base == 0) base = requestedBase;  // a detected port wins over the command line
    if (!port.setPortBase(base)) return 0;

    if (!cableTest()) {
        console_ << "Error : parallel port fail !\n";
        console_.flush();
        return 0;
    }

    if ((bus.eepromReadByte(VersionAddress) & 0xF0) != 0xA0) return 0;

    readChipCount();

    // Forwarding-mask rows of the defaults: a unit with fewer chips has no
    // ports in the leading bytes of each row.
    const int cleared = 3 - images.lastChip;
    for (Bank& bank : images.DefaultImage)
        for (int row = 0x30; row < 0x50; row += 4)
            for (int i = 0; i < cleared; ++i) bank[row + i] = 0;

    port.selectBus(0);
    const uint8_t version = bus.eepromReadByte(VersionAddress);
    if (version & VersionBadBit) {
        console_ << "Error : Incorrect Version !\n";
        console_.flush();
        return 0;
    }
    // A factory reset keeps the switch's own version byte.
    for (Bank& bank : images.DefaultImage) bank[VersionAddress] = version;

    for (int chip = 0; chip <= images.lastChip; ++chip) {
        port.selectBus(static_cast<uint8_t>(chip));
        for (unsigned address = 0; address < 256; ++address)
            images.ConfigImage[chip][address] = bus.eepromReadByte(address);
    }

    // Ports tried before the one in use failed their cable test; nothing of
    // ours is on them, so they get their reset line back.
    restoreResetLines(base);
    return 1;
}

void SwitchProbe::restoreResetLines() { restoreResetLines(std::nullopt); }

void SwitchProbe::restoreResetLines(std::optional<uint16_t> keep) {
    ParallelPort& port = link_.port;
    const uint16_t inUse = port.portBase();
    for (const TouchedPort& p : touched_) {
        if (keep && p.base == *keep) continue;
        port.setPortBase(p.base);
        const uint8_t control = port.readControl();
        port.writeControl(static_cast<uint8_t>((control & ~ResetBit) | p.resetBit));
    }
    port.setPortBase(inUse);
    std::erase_if(touched_, [keep](const TouchedPort& p) { return !keep || p.base != *keep; });
}

}  // namespace morvale
