#pragma once
#include <cstdint>
#include "platform/Clock.h"
#include "platform/PortIo.h"
#include "platform/Waits.h"

namespace morvale {

// The parallel port's lines as the cable uses them: the SDA and SCL lines of
// four two-wire buses on the data register, the selected bus's SDA read back
// on status bit 7, the model code and Full Duplex sense on the status
// register, the bus number (complemented) and the switch's reset on the
// control register.
class ParallelPort {
public:
    ParallelPort(PortIo& io, Clock& clock, Waits& waits) : io_(io), clock_(clock), waits_(waits) {}

    PortIo& io() const { return io_; }
    uint16_t portBase() const { return portBase_; }
    uint8_t dataLatch() const { return dataLatch_; }
    uint8_t currentBus() const { return currentBus_; }

    // 1 and the new addresses for 0x278, 0x2BC, 0x378 or 0x3BC; else 0, unchanged.
    uint8_t setPortBase(uint16_t base);
    uint8_t selectBus(uint8_t bus);
    uint8_t readModelCode();
    uint8_t readAuxStatus();
    uint8_t readStatus();

    void setDataHigh();
    void setDataLow();
    void setClockHigh();
    void setClockLow();

    uint8_t readControl();
    void writeControl(uint8_t value);
    // Control bit 2 low: the switch is held in reset.
    void holdSwitchInReset();
    // Control bit 2 high: the switch runs.
    void releaseSwitch();
    // Reset low for one second, then high: the switch restarts from its EEPROMs.
    void pulseSwitchReset();

    // A wait while the reset line is held (the probe's cable test, the reset
    // pulse), through the program's waits (Waits::seconds).
    void waitSeconds(uint16_t n, bool interruptible = true) { waits_.seconds(n, interruptible); }
    // The time of day in whole seconds, as waitSeconds counts them.
    uint32_t secondsOfDay() { return clock_.secondsOfDay(); }

private:
    void setLine(uint8_t bit, bool high);

    PortIo& io_;
    Clock& clock_;
    Waits& waits_;
    uint16_t portBase_ = 0x378;
    uint8_t dataLatch_ = 0xFF;
    uint8_t currentBus_ = 0;
};

}  // namespace morvale
