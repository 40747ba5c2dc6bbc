#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "access/SwitchLink.h"

namespace morvale {

// Finds the port the switch hangs on, proves the cable, checks the EEPROM
// format version, learns the chip count and loads every chip's EEPROM.
class SwitchProbe {
public:
    SwitchProbe(SwitchLink& link, std::ostream& console) : link_(link), console_(console) {}

    // The bases detection tries, in order; 0x2BC only when the command line asks for it.
    static constexpr uint16_t DetectionBases[] = {0x378, 0x3BC, 0x278};
    // What the probe says after "Error : parallel port fail !" when the bus
    // stopped answering during the load.
    static constexpr const char* StoppedAnsweringLine = "the switch stopped answering while its EEPROMs were read";

    // Writes 0x55 to chip 0's scratch byte and reads it back; restores it on
    // success. `readBack`, when given, receives the byte read back.
    bool cableTest(uint8_t* readBack = nullptr);
    uint16_t detectParallelPort();
    uint8_t probeSwitch(uint16_t requestedBase);
    void readChipCount();

    // Why the last probeSwitch returned 0, for a caller that tells the user
    // more than the probe's own messages (an unknown format has none).
    // StoppedAnswering: the cable test passed, but the bus stopped answering
    // before every chip had been read.
    enum class Failure { None, CableTest, UnknownFormat, IncorrectVersion, StoppedAnswering };
    Failure failure() const { return failure_; }
    // Chip 0's version byte as the probe last read it.
    uint8_t version() const { return version_; }
    // The model code readChipCount read.
    uint8_t modelCode() const { return modelCode_; }

    // The port in use stays held for the caller, who releases its switch
    // with the reset pulse: restoreResetLines leaves it alone.
    void keepPortInUse();

    // After a failed probe: puts control bit 2 of every port the probe
    // touched back to the level it had before, so no switch stays in reset.
    void restoreResetLines();

private:
    // Restores every touched port but `keep` (the port left in use).
    void restoreResetLines(std::optional<uint16_t> keep);
    // The cable test on `base`. A port that cannot be used fails it, and
    // why is kept for the message of a failed probe.
    bool testCable(uint16_t base);
    // "Error : parallel port fail !" and what can be done about it.
    void reportPortFailure();
    // Whether the images just loaded are the chips' own, read from a bus
    // that answered to the end (one more read: chip 0's version byte).
    bool imagesReal();
    // Ends the probe of a switch that stopped answering, with its messages; returns 0.
    uint8_t stoppedAnswering();

    struct UnusablePort {
        uint16_t base;
        std::string reason;  // the device, what is wrong and the fix
    };
    std::vector<UnusablePort> unusable_;

    struct TouchedPort {
        uint16_t base;
        uint8_t resetBit;  // control bit 2 before the probe first lowered it
        uint32_t heldAt;   // ... and when it did, in whole seconds of the time of day
    };

    SwitchLink& link_;
    std::ostream& console_;
    std::vector<TouchedPort> touched_;
    Failure failure_ = Failure::None;
    uint8_t version_ = 0;
    uint8_t modelCode_ = 0;
};

}  // namespace morvale
