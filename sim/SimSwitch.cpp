#include "sim/SimSwitch.h"

#include <algorithm>

namespace morvale {

namespace {

constexpr uint8_t ResetBit = 0x04;
// Status bits 5, 2, 1 and 0 have nothing behind them on the cable and read 1.
constexpr uint8_t IdleStatusBits = 0x27;
// With nothing attached every status input floats high; bit 7 reads the
// BUSY line inverted, so it reads 0 (SDA high: no acknowledge, data 1s).
constexpr uint8_t NothingAttachedStatus = 0x7F;
// Bit 7 set: the selected bus's SDA is low.
constexpr uint8_t SdaLowBit = 0x80;
// Control register before the first write: bus 0 selected (bits 1..0 = 11);
// bit 2 comes from the state's reset line.
constexpr uint8_t InitialControl = 0x03;

}  // namespace

// One bus: the master's two lines as the data register drives them, and the
// EEPROM device (if any) that decodes the protocol from their changes. The
// decoder also runs on a bus without a device, so its trace shows what the
// master sent there; it simply never acknowledges.
struct BusDevice {
    enum class Phase : uint8_t {
        Idle,       // no transaction: waiting for START
        Receive,    // clocking in the 8 bits of a byte from the master
        AckSetup,   // 8 bits in; the device drives its acknowledge on the next SCL fall
        AckClock,   // acknowledge driven; waiting for the 9th SCL rise
        AckHold,    // 9th clock high; the device lets go on the next SCL fall
        Transmit,   // driving the 8 bits of a byte to the master
        MasterAck,  // 8 bits out, SDA released; the master's acknowledge comes on the next rise
        MasterAckHold,
        Ignore,  // not addressed or not acknowledged: waiting for START or STOP
    };
    enum class Target : uint8_t { Address, Word, Data };

    std::array<uint8_t, 256>* memory = nullptr;  // the EEPROM, null when the bus has none
    uint8_t deviceAddress = 0xA0;                // write address; read address is one higher

    bool masterSda = true;
    bool masterScl = true;
    bool pull = false;  // the device pulls SDA low

    Phase phase = Phase::Idle;
    Target target = Target::Address;
    uint8_t shift = 0;
    uint8_t bits = 0;
    bool acking = false;
    bool reading = false;
    bool open = false;  // a START not yet closed by a STOP
    bool masterAcked = false;
    uint8_t counter = 0;   // the EEPROM's address counter
    uint8_t outByte = 0;   // the byte being sent to the master
    bool latched = false;  // a data byte waiting for the STOP
    uint8_t latchAddress = 0;
    uint8_t latchValue = 0;
    uint32_t busyPolls = 0;  // address attempts still to NACK after a write
    bool timedBusy = false;  // ... and a write cycle that lasts until busyUntil
    std::chrono::nanoseconds busyUntil{0};
    bool stuck = false;      // the write cycle never ends once a write has been made
    bool stuckBusy = false;  // ... and one has

    bool line() const { return masterSda && !pull; }
};

struct SimSwitch::Impl {
    SimState state;
    Clock& clock;
    std::array<BusDevice, 4> buses;
    std::array<std::vector<BusEvent>, 4> traces;
    bool tracing = false;
    uint8_t dataRegister = 0xFF;
    uint8_t controlRegister = InitialControl;
    uint8_t resetLevel = 1;  // control bit 2 as the switch last saw it
    // The reset line went low at second heldAt of the time of day, and the
    // count may not have moved on by one since (a line already low when the
    // run began has been held long enough).
    bool youngHold = false;
    uint32_t heldAt = 0;

    Impl(SimState s, Clock& c) : state(std::move(s)), clock(c) {
        resetLevel = state.resetLine ? 1 : 0;
        controlRegister = static_cast<uint8_t>(InitialControl | (resetLevel ? ResetBit : 0));
        for (size_t b = 0; b < 4; ++b) {
            BusDevice& d = buses[b];
            d.deviceAddress = static_cast<uint8_t>(0xA0 + 2 * b);
            d.memory = state.buses[b] ? &*state.buses[b] : nullptr;
            d.stuck = std::find(state.stuckBusy.begin(), state.stuckBusy.end(), b) != state.stuckBusy.end();
        }
    }

    void record(size_t bus, BusEvent::Kind kind, uint8_t value = 0, bool acked = false) {
        if (tracing) traces[bus].push_back(BusEvent{kind, value, acked});
    }

    enum class LineFault : uint8_t { None, SdaLow, CablePulled };

    // The line fault in force after the accesses seen so far; a pulled
    // cable wins over a held SDA.
    LineFault lineFault() const {
        const uint64_t seen = state.portReads + state.portWrites;
        if (state.cablePulledAfter && seen >= *state.cablePulledAfter) return LineFault::CablePulled;
        if (state.sdaLowAfter && seen >= *state.sdaLowAfter) return LineFault::SdaLow;
        return LineFault::None;
    }

    bool writeProtected(size_t bus, uint8_t address) const {
        for (const WriteProtect& p : state.writeProtect)
            if (p.bus == bus && address >= p.first && address <= p.last) return true;
        return false;
    }

    // --- line events -----------------------------------------------------

    void setSda(size_t bus, bool level) {
        BusDevice& d = buses[bus];
        const bool before = d.line();
        d.masterSda = level;
        const bool after = d.line();
        if (d.masterScl && before != after) {
            if (after)
                onStop(bus);
            else
                onStart(bus);
        }
    }

    void setScl(size_t bus, bool level) {
        BusDevice& d = buses[bus];
        d.masterScl = level;
        if (level)
            onRise(bus);
        else
            onFall(bus);
    }

    // A byte whose acknowledge clock never came is traced as not acknowledged.
    void flushUnackedByte(size_t bus) {
        BusDevice& d = buses[bus];
        if (d.phase == BusDevice::Phase::AckSetup || d.phase == BusDevice::Phase::AckClock)
            record(bus, BusEvent::ByteSent, d.shift, false);
    }

    void onStart(size_t bus) {
        BusDevice& d = buses[bus];
        flushUnackedByte(bus);
        record(bus, BusEvent::Start);
        if (!d.open && holdIsYoung()) ++state.protocolViolations;  // the chips may still drive the bus
        // A repeated START abandons a write that has not been closed by STOP.
        d.latched = false;
        d.open = true;
        d.pull = false;
        d.phase = BusDevice::Phase::Receive;
        d.target = BusDevice::Target::Address;
        d.shift = 0;
        d.bits = 0;
    }

    void onStop(size_t bus) {
        BusDevice& d = buses[bus];
        flushUnackedByte(bus);
        record(bus, BusEvent::Stop);
        if (d.latched && d.memory) commitWrite(bus);
        d.latched = false;
        d.open = false;
        d.pull = false;
        d.phase = BusDevice::Phase::Idle;
    }

    // The STOP of a write the device took: it starts its write cycle, and
    // the byte counts as written whether or not the cell keeps it.
    void commitWrite(size_t bus) {
        BusDevice& d = buses[bus];
        ++state.byteWrites[bus];
        if (d.stuck) {
            // The write cycle starts and never ends: nothing is stored.
            d.stuckBusy = true;
            return;
        }
        if (!writeProtected(bus, d.latchAddress)) (*d.memory)[d.latchAddress] = d.latchValue;
        d.busyPolls = state.writeBusyPolls;
        d.timedBusy = state.writeCycleUs > 0;
        if (d.timedBusy) d.busyUntil = clock.monotonic() + std::chrono::microseconds(state.writeCycleUs);
    }

    // Whether the device, addressed now, is still in its write cycle; each
    // attempt it refuses uses up one of the busy polls.
    bool inWriteCycle(BusDevice& d) {
        bool busy = false;
        if (d.busyPolls > 0) {
            --d.busyPolls;
            busy = true;
        }
        if (d.timedBusy) {
            if (clock.monotonic() < d.busyUntil)
                busy = true;
            else
                d.timedBusy = false;
        }
        return busy;
    }

    void onRise(size_t bus) {
        BusDevice& d = buses[bus];
        const bool sample = d.line();
        switch (d.phase) {
            case BusDevice::Phase::Receive:
                d.shift = static_cast<uint8_t>((d.shift << 1) | (sample ? 1 : 0));
                if (++d.bits == 8) byteReceived(bus);
                break;
            case BusDevice::Phase::AckClock:
                record(bus, BusEvent::ByteSent, d.shift, !sample);
                d.phase = BusDevice::Phase::AckHold;
                break;
            case BusDevice::Phase::Transmit:
                d.shift = static_cast<uint8_t>((d.shift << 1) | (sample ? 1 : 0));
                if (++d.bits == 8) {
                    record(bus, BusEvent::ByteReceived, d.shift);
                    ++d.counter;
                }
                break;
            case BusDevice::Phase::MasterAck:
                d.masterAcked = !sample;
                d.phase = BusDevice::Phase::MasterAckHold;
                break;
            default: break;
        }
    }

    // The eighth bit of a byte from the master is in: decide the acknowledge.
    void byteReceived(size_t bus) {
        BusDevice& d = buses[bus];
        d.acking = false;
        switch (d.target) {
            case BusDevice::Target::Address:
                if (d.memory && (d.shift & 0xFE) == d.deviceAddress) {
                    if (resetLevel) ++state.runningAccesses;
                    if (d.stuckBusy || inWriteCycle(d)) {
                        d.acking = false;
                    } else {
                        d.acking = true;
                        d.reading = (d.shift & 1) != 0;
                    }
                }
                break;
            case BusDevice::Target::Word:
                d.acking = true;
                d.counter = d.shift;
                break;
            case BusDevice::Target::Data:
                // No page writes: each data byte replaces the latched one,
                // so a STOP stores the last byte at the address it came for.
                d.acking = true;
                d.latched = true;
                d.latchAddress = d.counter;
                d.latchValue = d.shift;
                ++d.counter;
                break;
        }
        d.phase = BusDevice::Phase::AckSetup;
    }

    // The device changes its SDA output only here, while SCL is low.
    void onFall(size_t bus) {
        BusDevice& d = buses[bus];
        switch (d.phase) {
            case BusDevice::Phase::AckSetup:
                d.pull = d.acking;
                d.phase = BusDevice::Phase::AckClock;
                break;
            case BusDevice::Phase::AckHold:
                d.pull = false;
                afterAck(bus);
                break;
            case BusDevice::Phase::Transmit:
                if (d.bits < 8) {
                    d.pull = ((d.outByte >> (7 - d.bits)) & 1) == 0;
                } else {
                    d.pull = false;  // let the master acknowledge
                    d.phase = BusDevice::Phase::MasterAck;
                }
                break;
            case BusDevice::Phase::MasterAckHold:
                if (d.masterAcked)
                    beginTransmit(bus);
                else
                    d.phase = BusDevice::Phase::Ignore;
                break;
            default: break;
        }
    }

    void afterAck(size_t bus) {
        BusDevice& d = buses[bus];
        if (!d.acking) {
            d.phase = BusDevice::Phase::Ignore;
            return;
        }
        switch (d.target) {
            case BusDevice::Target::Address:
                if (d.reading) {
                    beginTransmit(bus);
                    return;
                }
                d.target = BusDevice::Target::Word;
                break;
            case BusDevice::Target::Word:
            case BusDevice::Target::Data: d.target = BusDevice::Target::Data; break;
        }
        d.phase = BusDevice::Phase::Receive;
        d.shift = 0;
        d.bits = 0;
    }

    // Puts the byte at the address counter on the line, most significant bit first.
    void beginTransmit(size_t bus) {
        BusDevice& d = buses[bus];
        d.outByte = (*d.memory)[d.counter];
        d.shift = 0;
        d.bits = 0;
        d.phase = BusDevice::Phase::Transmit;
        d.pull = (d.outByte & 0x80) == 0;
    }

    // --- the referee --------------------------------------------------------

    size_t selectedBus() const { return ~controlRegister & 3u; }

    // The reset line went low less than one second ago, by the time of day's
    // whole seconds (the measure the master's own waits use).
    bool holdIsYoung() {
        if (!youngHold) return false;
        if (static_cast<int32_t>(clock.secondsOfDay() - (heldAt + 1)) < 0) return true;
        youngHold = false;
        return false;
    }

    void statusRead() {
        const BusDevice& d = buses[selectedBus()];
        if (d.open && !d.masterScl) ++state.protocolViolations;
    }

    // --- registers ---------------------------------------------------------

    void writeData(uint8_t value) {
        const uint8_t changed = static_cast<uint8_t>(dataRegister ^ value);
        dataRegister = value;
        if (!changed) return;
        if (((changed >> (2 * selectedBus())) & 3u) == 3u) ++state.protocolViolations;
        for (size_t b = 0; b < 4; ++b) {
            const unsigned lines = (changed >> (2 * b)) & 3u;
            if (!lines) continue;
            const bool sda = (value >> (2 * b)) & 1;
            const bool scl = (value >> (2 * b + 1)) & 1;
            if (lines == 3) {
                // Both lines at once: data changes while the clock is low, so
                // a falling clock goes first and a rising clock goes last.
                if (!scl) {
                    setScl(b, scl);
                    setSda(b, sda);
                } else {
                    setSda(b, sda);
                    setScl(b, scl);
                }
            } else if (lines == 1) {
                setSda(b, sda);
            } else {
                setScl(b, scl);
            }
        }
    }

    void writeControl(uint8_t value) {
        const uint8_t level = (value & ResetBit) ? 1 : 0;
        if (!level && resetLevel) {
            youngHold = true;
            heldAt = clock.secondsOfDay();
        }
        if (level && !resetLevel) {
            ++state.resetReleases;
            if (holdIsYoung()) ++state.protocolViolations;  // too short a pulse to reset the chips
            youngHold = false;
        }
        resetLevel = level;
    }

    uint8_t readStatus() const {
        const uint8_t sdaLow = buses[selectedBus()].line() ? 0 : 0x80;
        return static_cast<uint8_t>(sdaLow | ((state.fullDuplexSense & 1) << 6) | ((state.modelCode & 3) << 3) |
                                    IdleStatusBits);
    }
};

SimSwitch::SimSwitch(SimState state, Clock& clock) : impl_(std::make_unique<Impl>(std::move(state), clock)) {}
SimSwitch::~SimSwitch() = default;

uint8_t SimSwitch::read(uint16_t address) {
    Impl& s = *impl_;
    const uint32_t base = s.state.portBase;
    if (address < base || address > base + 2) return 0xFF;
    const uint32_t reg = address - base;
    const Impl::LineFault fault = s.lineFault();
    if (fault == Impl::LineFault::CablePulled) {
        // The PC's own registers still read back; the status inputs float.
        if (reg == 0) return s.dataRegister;
        if (reg == 2) return s.controlRegister;
        return NothingAttachedStatus;
    }
    ++s.state.portReads;
    if (reg == 0) return s.dataRegister;
    if (reg == 2) return s.controlRegister;
    // With SDA held low the devices see no transaction, so there is no
    // line sequence left to judge.
    if (fault == Impl::LineFault::None) s.statusRead();
    const uint8_t status = s.readStatus();
    return fault == Impl::LineFault::SdaLow ? static_cast<uint8_t>(status | SdaLowBit) : status;
}

void SimSwitch::write(uint16_t address, uint8_t value) {
    Impl& s = *impl_;
    const uint32_t base = s.state.portBase;
    if (address < base || address > base + 2) return;
    const uint32_t reg = address - base;
    const Impl::LineFault fault = s.lineFault();
    if (fault == Impl::LineFault::CablePulled) {
        // Only the PC's own registers take the write.
        if (reg == 0) s.dataRegister = value;
        if (reg == 2) s.controlRegister = value;
        return;
    }
    ++s.state.portWrites;
    if (reg == 1) return;  // the status register is an input; writing it changes nothing
    if (reg == 0) {
        if (fault == Impl::LineFault::SdaLow) {
            // With SDA held low no START or STOP can be made: the EEPROMs
            // see no transaction from now on.
            s.dataRegister = value;
            return;
        }
        s.writeData(value);
    } else {
        s.controlRegister = value;
        s.writeControl(value);
    }
}

PortDevice SimSwitch::device(uint16_t base) {
    if (base != impl_->state.portBase) return {PortDevice::Absent, "", ""};
    return {PortDevice::Usable, "simulated switch", ""};
}

SimState SimSwitch::state() const {
    SimState out = impl_->state;
    out.resetLine = impl_->resetLevel;
    for (const BusDevice& d : impl_->buses)
        if (d.open) ++out.abortedTransactions;
    return out;
}

void SimSwitch::setTracing(bool on) { impl_->tracing = on; }

const std::vector<BusEvent>& SimSwitch::trace(int bus) const { return impl_->traces[bus & 3]; }

void SimSwitch::clearTrace() {
    for (auto& t : impl_->traces) t.clear();
}

}  // namespace morvale
