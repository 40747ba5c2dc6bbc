#pragma once
#include <cstdint>
#include <string>

namespace morvale {

// A port that exists but cannot be used (or stopped working); the message
// is one line naming the device, what is wrong and the fix.
struct PortError {
    std::string message;
};

// Byte access to the I/O addresses of a PC parallel port: data at base,
// status at base + 1, control at base + 2. Implementations decide how a
// base reaches hardware (ppdev) or a model of the switch (the simulator);
// an address with nothing behind it reads 0xFF and ignores writes. An
// access to a port that cannot be used throws PortError.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual uint8_t read(uint16_t address) = 0;
    virtual void write(uint16_t address, uint8_t value) = 0;
    // True when the host has no parallel port at all (no port driver loaded,
    // no device named): what to do about it is told after a failed probe.
    virtual bool hostHasNoPort() const { return false; }
};

}  // namespace morvale
