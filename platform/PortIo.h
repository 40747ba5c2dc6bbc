#pragma once
#include <cstdint>

namespace morvale {

// Byte access to the I/O addresses of a PC parallel port: data at base,
// status at base + 1, control at base + 2. Implementations decide how a
// base reaches hardware (ppdev) or a model of the switch (the simulator);
// an address with nothing behind it reads 0xFF and ignores writes.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual uint8_t read(uint16_t address) = 0;
    virtual void write(uint16_t address, uint8_t value) = 0;
};

}  // namespace morvale
