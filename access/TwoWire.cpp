#include "access/TwoWire.h"

#include "platform/Termination.h"

namespace morvale {

void TwoWireBus::sendStart() {
    port_.setDataHigh();
    port_.setClockHigh();
    port_.setDataLow();
    port_.setClockLow();
}

void TwoWireBus::sendStop() {
    port_.setDataLow();
    port_.setClockHigh();
    port_.setDataHigh();
}

uint8_t TwoWireBus::clockPulse() {
    port_.setClockHigh();
    uint8_t sample = (port_.readStatus() >> 7) & 1;  // the port inverts SDA
    port_.setClockLow();
    return sample;
}

uint8_t TwoWireBus::readAckBit() {
    port_.setDataHigh();
    return clockPulse();
}

void TwoWireBus::sendByte(uint8_t value) {
    for (int bit = 7; bit >= 0; --bit) {
        if ((value >> bit) & 1)
            port_.setDataHigh();
        else
            port_.setDataLow();
        clockPulse();
    }
}

uint8_t TwoWireBus::receiveByte() {
    uint8_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = static_cast<uint8_t>(value << 1);
        port_.setDataHigh();
        if (clockPulse() == 0) value |= 1;
    }
    return value;
}

void TwoWireBus::sendWordAddress(EepromAddress address) {
    sendStart();
    sendByte(writeAddress());
    readAckBit();
    sendByte(address.offset);
    readAckBit();
}

void TwoWireBus::pollWriteDone() {
    // Attempts follow each other with a repeated START; one STOP ends them.
    const auto start = clock_.monotonic();
    int attempts = 0;  // counted up to PollAttempts, then the clock decides
    while (true) {
        sendStart();
        sendByte(writeAddress());
        if (readAckBit()) break;
        if (attempts < PollAttempts) ++attempts;
        if (attempts == PollAttempts && clock_.monotonic() - start >= PollFloor) break;
    }
    sendStop();
}

void TwoWireBus::eepromWriteByte(EepromAddress address, uint8_t value) {
    // A pending signal is honoured between byte operations, never inside
    // one, and not before a sequence that changes the EEPROMs has ended
    // (TerminationSignals::runUninterrupted holds it back until then).
    TerminationSignals::checkpoint();
    sendWordAddress(address);
    sendByte(value);
    readAckBit();
    sendStop();
    pollWriteDone();
}

uint8_t TwoWireBus::eepromReadByte(EepromAddress address) {
    TerminationSignals::checkpoint();
    sendWordAddress(address);
    sendStart();
    sendByte(readAddress());
    readAckBit();
    uint8_t value = receiveByte();
    sendStop();
    return value;
}

}  // namespace morvale
