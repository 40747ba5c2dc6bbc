#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/PortIo.h"
#include "sim/SimState.h"

namespace morvale {

// One decoded event on a bus, for the project's own tests.
struct BusEvent {
    enum Kind : uint8_t { Start, ByteSent, ByteReceived, Stop } kind;
    uint8_t value = 0;   // the byte sent by the master or received by it
    bool acked = false;  // ByteSent: whether the device acknowledged it
    bool operator==(const BusEvent&) const = default;
};

// The simulated switch behind a parallel port: the cable's lines and four
// two-wire EEPROM devices decoded from the line changes alone. The clock
// times the devices' write cycles and the reset line.
//
// It also referees the master's line timing, counting in
// `protocolViolations` every sequence that a real switch could misread:
// a status read inside a transaction while the selected bus's SCL is low
// (SDA is then between bits); one data write that changes SDA and SCL of
// the selected bus at once (the order the wires settle in decides between a
// bit and a START or STOP); a reset pulse released, or a transaction begun
// after the reset line went low, before the time of day's second count has
// moved on by one (the chips need that long to stop driving the EEPROMs; a
// wait of one second by that count may last less, so a shorter time is
// not counted).
class SimSwitch final : public PortIo {
public:
    SimSwitch(SimState state, Clock& clock);
    ~SimSwitch() override;

    uint8_t read(uint16_t address) override;
    void write(uint16_t address, uint8_t value) override;
    // The simulated switch's cable on its own base, nothing on any other.
    PortDevice device(uint16_t base) override;

    // The state as it stands now, counters and EEPROM contents included
    // (the reset line as last driven; a bus whose last START has no STOP
    // yet counts as one more aborted transaction).
    SimState state() const;

    // Per-bus decoded events, recorded while tracing is on (off by default;
    // nothing is allocated per access while it is off). Bytes that follow an
    // unacknowledged address are not decoded.
    void setTracing(bool on);
    const std::vector<BusEvent>& trace(int bus) const;
    void clearTrace();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace morvale
