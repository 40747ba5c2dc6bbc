#pragma once
#include <cstdint>

#include "access/ParallelPort.h"
#include "access/SwitchImages.h"
#include "platform/Clock.h"

namespace morvale {

// The two-wire EEPROM protocol, driven by hand on the selected bus's lines.
// Acknowledges are sampled but only the write-cycle polling acts on them;
// callers find failures by reading back.
class TwoWireBus {
public:
    TwoWireBus(ParallelPort& port, Clock& clock) : port_(port), clock_(clock) {}

    void sendStart();
    void sendStop();
    uint8_t clockPulse();  // 1 when SDA was low during the pulse
    uint8_t readAckBit();  // 1 = acknowledged
    void sendByte(uint8_t value);
    uint8_t receiveByte();
    void sendWordAddress(EepromAddress address);
    // Polls until the EEPROM acknowledges its address (its write cycle is
    // over), giving up only after both PollAttempts attempts and PollFloor.
    void pollWriteDone();

    // Byte operations on the EEPROM of the current bus.
    void eepromWriteByte(EepromAddress address, uint8_t value);
    uint8_t eepromReadByte(EepromAddress address);

    uint8_t writeAddress() const { return static_cast<uint8_t>(0xA0 + 2 * port_.currentBus()); }
    uint8_t readAddress() const { return static_cast<uint8_t>(0xA1 + 2 * port_.currentBus()); }

    // 24C02-class EEPROMs finish a write cycle within 5 ms, some take 10 ms;
    // 100 attempts alone last only about 6 ms on a paced ppdev port.
    static constexpr int PollAttempts = 100;
    static constexpr std::chrono::milliseconds PollFloor{20};

private:
    ParallelPort& port_;
    Clock& clock_;
};

}  // namespace morvale
