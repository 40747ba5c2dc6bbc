#pragma once
#include <cstdint>

#include "access/ParallelPort.h"

namespace morvale {

// The two-wire EEPROM protocol, driven by hand on the selected bus's lines.
// Acknowledges are sampled but only the write-cycle polling acts on them;
// callers find failures by reading back.
class TwoWireBus {
public:
    explicit TwoWireBus(ParallelPort& port) : port_(port) {}

    void sendStart();
    void sendStop();
    uint8_t clockPulse();  // 1 when SDA was low during the pulse
    uint8_t readAckBit();  // 1 = acknowledged
    void sendByte(uint8_t value);
    uint8_t receiveByte();
    void sendWordAddress(uint8_t address);
    void pollWriteDone();

    // Byte operations on the EEPROM of the current bus; only the low 8 bits
    // of the address are sent.
    void eepromWriteByte(unsigned address, uint8_t value);
    uint8_t eepromReadByte(unsigned address);

    uint8_t writeAddress() const { return static_cast<uint8_t>(0xA0 + 2 * port_.currentBus()); }
    uint8_t readAddress() const { return static_cast<uint8_t>(0xA1 + 2 * port_.currentBus()); }

private:
    ParallelPort& port_;
};

}  // namespace morvale
