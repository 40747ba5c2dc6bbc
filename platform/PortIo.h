#pragma once
#include <cstdint>
#include <string>

namespace morvale {

// A port that exists but cannot be used (or stopped working); the message
// is one line naming the device, what is wrong and the fix.
struct PortError {
    std::string message;
};

// What serves one port base, for a report of the ports.
struct PortDevice {
    enum State {
        Absent,    // nothing: the base reads 0xFF and ignores writes
        Usable,    // opened and claimed
        Unusable,  // there, but it cannot be used
    };
    State state = Usable;
    std::string name;     // the device ("" where the backend names none)
    std::string problem;  // Unusable: the message of the PortError its use throws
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
    // What serves `base`, opened and claimed now where the backend does
    // that on first use, so that a device that cannot be used says why.
    virtual PortDevice device(uint16_t base) {
        (void)base;
        return {};
    }
};

}  // namespace morvale
