#pragma once
#include <chrono>
#include <cstdint>

#include "platform/Clock.h"
#include "platform/PortIo.h"
#include "platform/PpdevPort.h"

namespace morvale {

// A port on a virtual clock whose every register access takes `spacing` of
// its time, as accesses on real hardware do (the ppdev backend paces them
// 1.5 us apart): waits that the protocol measures by the clock then pass
// while it runs. For tests and fuzzing, in front of the simulated switch.
class PacedPort final : public PortIo {
public:
    PacedPort(PortIo& inner, VirtualClock& clock, std::chrono::nanoseconds spacing = PpdevPort::AccessSpacing)
        : inner_(inner), clock_(clock), spacing_(spacing) {}

    uint8_t read(uint16_t address) override {
        clock_.advance(spacing_);
        return inner_.read(address);
    }
    void write(uint16_t address, uint8_t value) override {
        clock_.advance(spacing_);
        inner_.write(address, value);
    }
    bool hostHasNoPort() const override { return inner_.hostHasNoPort(); }
    PortDevice device(uint16_t base) override { return inner_.device(base); }

private:
    PortIo& inner_;
    VirtualClock& clock_;
    std::chrono::nanoseconds spacing_;
};

}  // namespace morvale
