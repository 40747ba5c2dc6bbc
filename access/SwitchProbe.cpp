#include "access/SwitchProbe.h"

#include <algorithm>
#include <cstdio>

#include "access/SwitchLayout.h"
#include "platform/Termination.h"

namespace morvale {

namespace {
constexpr uint8_t ResetBit = 0x04;
constexpr uint8_t ScratchPattern = 0x55;
}  // namespace

bool SwitchProbe::cableTest(uint8_t* readBack) {
    ParallelPort& port = link_.port;
    const uint16_t base = port.portBase();

    // Remember the reset line as it was before this program first lowered it,
    // so a failed probe can give the port back unchanged.
    const uint8_t control = port.readControl();
    const bool seen =
        std::any_of(touched_.begin(), touched_.end(), [base](const TouchedPort& p) { return p.base == base; });
    port.writeControl(static_cast<uint8_t>(control & ~ResetBit));  // the switch is now held in reset
    if (!seen) touched_.push_back(TouchedPort{base, static_cast<uint8_t>(control & ResetBit), port.secondsOfDay()});
    port.waitSeconds(1);

    port.selectBus(0);
    TwoWireBus& bus = link_.bus;
    // The scratch byte is part of a static MAC entry: once the test pattern
    // is written, the old byte goes back before a signal is acted on.
    return TerminationSignals::runUninterrupted([&] {
        const uint8_t old = bus.eepromReadByte(layout::CableTestScratch);
        bus.eepromWriteByte(layout::CableTestScratch, ScratchPattern);
        const uint8_t check = bus.eepromReadByte(layout::CableTestScratch);
        if (readBack) *readBack = check;
        if (check != ScratchPattern) return false;
        bus.eepromWriteByte(layout::CableTestScratch, old);
        return true;
    });
}

bool SwitchProbe::testCable(uint16_t base) {
    link_.port.setPortBase(base);
    try {
        return cableTest();
    } catch (const PortError& error) {
        unusable_.push_back(UnusablePort{base, error.message});
        return false;
    }
}

uint16_t SwitchProbe::detectParallelPort() {
    for (uint16_t base : DetectionBases)
        if (testCable(base)) return base;
    return 0;
}

void SwitchProbe::reportPortFailure() {
    console_ << "Error : parallel port fail !\n";
    // One line per device problem, with every base it stood in the way of.
    std::vector<bool> told(unusable_.size(), false);
    for (size_t i = 0; i < unusable_.size(); ++i) {
        if (told[i]) continue;
        std::vector<uint16_t> bases;
        for (size_t j = i; j < unusable_.size(); ++j) {
            if (unusable_[j].reason != unusable_[i].reason) continue;
            told[j] = true;
            if (std::find(bases.begin(), bases.end(), unusable_[j].base) == bases.end())
                bases.push_back(unusable_[j].base);
        }
        console_ << (bases.size() == 1 ? "base " : "bases ");
        for (size_t k = 0; k < bases.size(); ++k) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", bases[k]);
            console_ << (k == 0 ? "" : k + 1 == bases.size() ? " and " : ", ") << hex;
        }
        console_ << ": " << unusable_[i].reason << "\n";
    }
    if (unusable_.empty() && link_.port.io().hostHasNoPort())
        console_ << "No parallel port found: load the parport_pc and ppdev modules (sudo modprobe parport_pc"
                    " ppdev), name the port's device with --device=PATH, or try the simulated switch with"
                    " --simulate=FILE\n";
    console_.flush();
}

bool SwitchProbe::imagesReal() {
    const Image& image = link_.images.ConfigImage;
    // A bus that stops answering reads 0x00 (SDA held low) or 0xFF (nothing
    // attached) from then on, and neither is a version the probe accepts:
    // every chip's image holds one, chip 0's the one the probe read, and
    // chip 0 still answers with it once the last byte has been read.
    for (uint8_t chip = 0; chip <= link_.lastChip(); ++chip) {
        const uint8_t version = image[chip][layout::Version.offset];
        if (!layout::knownFormat(version) || layout::unsupportedVersion(version)) return false;
    }
    return image[0][layout::Version.offset] == version_ && link_.stillAnswers();
}

uint8_t SwitchProbe::stoppedAnswering() {
    failure_ = Failure::StoppedAnswering;
    console_ << "Error : parallel port fail !\n" << StoppedAnsweringLine << "\n";
    console_.flush();
    return 0;
}

void SwitchProbe::readChipCount() {
    modelCode_ = link_.port.readModelCode();
    link_.images.lastChip = static_cast<uint8_t>(layout::chipsOfModel(modelCode_) - 1);
}

uint8_t SwitchProbe::probeSwitch(uint16_t requestedBase) {
    ParallelPort& port = link_.port;
    TwoWireBus& bus = link_.bus;
    SwitchImages& images = link_.images;

    failure_ = Failure::CableTest;
    uint16_t base = detectParallelPort();
    if (base == 0) base = requestedBase;  // a detected port wins over the command line
    if (!port.setPortBase(base)) return 0;

    if (!testCable(base)) {
        reportPortFailure();
        return 0;
    }

    failure_ = Failure::UnknownFormat;
    version_ = bus.eepromReadByte(layout::Version);
    if (!layout::knownFormat(version_)) return 0;

    readChipCount();

    // Forwarding masks of the defaults: a unit with fewer chips has no ports
    // in the leading bytes of each mask.
    const PortMask present = portsOfChips(images.lastChip + 1);
    for (Bank& bank : images.DefaultImage)
        for (unsigned k = 0; k < 8; ++k) layout::setPortMask(bank, k, layout::portMask(bank, k) & present);

    port.selectBus(0);
    const uint8_t firstRead = version_;
    version_ = bus.eepromReadByte(layout::Version);
    // Nothing was written since the first read: another byte now is a bus
    // that stopped answering, not a version.
    if (version_ != firstRead) return stoppedAnswering();
    if (layout::unsupportedVersion(version_)) {
        failure_ = Failure::IncorrectVersion;
        console_ << "Error : Incorrect Version !\n";
        console_.flush();
        return 0;
    }
    failure_ = Failure::None;
    // A factory reset keeps the switch's own version byte.
    for (Bank& bank : images.DefaultImage) bank[layout::Version.offset] = version_;

    for (uint8_t chip = 0; chip <= images.lastChip; ++chip) {
        port.selectBus(chip);
        for (EepromAddress a : layout::WholeEeprom) images.ConfigImage[chip][a.offset] = bus.eepromReadByte(a);
    }
    if (!imagesReal()) return stoppedAnswering();

    // Ports tried before the one in use failed their cable test; nothing of
    // ours is on them, so they get their reset line back.
    restoreResetLines(base);
    return 1;
}

void SwitchProbe::restoreResetLines() { restoreResetLines(std::nullopt); }

void SwitchProbe::keepPortInUse() {
    const uint16_t inUse = link_.port.portBase();
    std::erase_if(touched_, [inUse](const TouchedPort& p) { return p.base == inUse; });
}

void SwitchProbe::restoreResetLines(std::optional<uint16_t> keep) {
    ParallelPort& port = link_.port;
    const uint16_t inUse = port.portBase();
    for (const TouchedPort& p : touched_) {
        if (keep && p.base == *keep) continue;
        port.setPortBase(p.base);
        try {
            // A switch that was running is released only after a whole reset
            // pulse (a signal may have cut the cable test's wait short).
            const int32_t left = static_cast<int32_t>(p.heldAt + 1 - port.secondsOfDay());
            if (p.resetBit && left > 0) port.waitSeconds(static_cast<uint16_t>(left), false);
            const uint8_t control = port.readControl();
            port.writeControl(static_cast<uint8_t>((control & ~ResetBit) | p.resetBit));
        } catch (const PortError&) {
            // A port that stopped working cannot be given back; the others still are.
        }
    }
    port.setPortBase(inUse);
    std::erase_if(touched_, [keep](const TouchedPort& p) { return !keep || p.base != *keep; });
}

}  // namespace morvale
