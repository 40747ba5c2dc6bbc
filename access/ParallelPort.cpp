/*
 * Drives four two-wire buses and a switch's reset through a PC parallel port, with data at the
 * base, status at base + 1 and control at base + 2. The line setters act on the bus chosen last,
 * so selectBus comes first. Control changes keep the bits they don't own.
 */
#include "access/ParallelPort.h"

namespace morvale {

namespace {
constexpr uint8_t ResetBit = 0x04;
constexpr uint8_t BusBits = 0x03;
}  // namespace

uint8_t ParallelPort::setPortBase(uint16_t base) {
    // Any other base returns 0 and leaves the previous one in use.
    switch (base) {
        case 0x278:
        case 0x2BC:
        case 0x378:
        case 0x3BC: portBase_ = base; return 1;
        default: return 0;
    }
}

uint8_t ParallelPort::selectBus(uint8_t bus) {
    currentBus_ = bus & 3;
    uint8_t control = readControl();
    // The port inverts control bits 0 and 1 at its pins, so bus 1 is written as binary 10.
    control = static_cast<uint8_t>((control & ~BusBits) | (~currentBus_ & BusBits));
    writeControl(control);
    return 1;
}

uint8_t ParallelPort::readStatus() { return io_.read(portBase_ + 1); }
uint8_t ParallelPort::readModelCode() { return (readStatus() >> 3) & 3; }
uint8_t ParallelPort::readAuxStatus() { return (readStatus() >> 6) & 1; }

uint8_t ParallelPort::readControl() { return io_.read(portBase_ + 2); }
void ParallelPort::writeControl(uint8_t value) { io_.write(portBase_ + 2, value); }

void ParallelPort::setLine(uint8_t bit, bool high) {
    if (high)
        dataLatch_ |= bit;
    else
        dataLatch_ &= static_cast<uint8_t>(~bit);
    // The register is written whole; the latch preserves the other lines' levels.
    io_.write(portBase_, dataLatch_);
}

// Bus b drives SDA on data bit 2b and SCL on data bit 2b + 1.
void ParallelPort::setDataHigh() { setLine(static_cast<uint8_t>(1u << (2 * currentBus_)), true); }
void ParallelPort::setDataLow() { setLine(static_cast<uint8_t>(1u << (2 * currentBus_)), false); }
// Bus 2 gives 2 << 4 = 0x20, data bit 5.
void ParallelPort::setClockHigh() { setLine(static_cast<uint8_t>(2u << (2 * currentBus_)), true); }
void ParallelPort::setClockLow() { setLine(static_cast<uint8_t>(2u << (2 * currentBus_)), false); }

void ParallelPort::holdSwitchInReset() { writeControl(readControl() & static_cast<uint8_t>(~ResetBit)); }
void ParallelPort::releaseSwitch() { writeControl(readControl() | ResetBit); }

void ParallelPort::pulseSwitchReset() {
    holdSwitchInReset();
    // The pulse is part of every way out, signals included: it always completes.
    waitSeconds(1, false);
    releaseSwitch();
}

}  // namespace morvale
