#pragma once
#include "access/ParallelPort.h"
#include "access/SwitchImages.h"
#include "access/SwitchLayout.h"
#include "access/TwoWire.h"

namespace morvale {

// Everything the settings need to reach the switch: the port lines, the
// two-wire protocol on them and the images of the chips' EEPROMs; and the
// program's timed waits, which the port's holds of the reset line and the
// screens' messages share.
struct SwitchLink {
    SwitchLink(PortIo& io, Clock& clock) : waits(clock), port(io, clock, waits), bus(port, clock) {}

    Waits waits;
    ParallelPort port;
    TwoWireBus bus;
    SwitchImages images;

    uint8_t lastChip() const { return images.lastChip; }
    int ports() const { return images.ports(); }
    Bank& bank(uint8_t chip) { return images.ConfigImage[chip]; }

    // Whether the switch still answers: chip 0's version byte, which the
    // probe checked and no bus that stopped answering returns (it reads all
    // 0x00 or all 0xFF), reads as bank 0 holds it. One read; leaves bus 0
    // selected.
    bool stillAnswers() {
        port.selectBus(0);
        return bus.eepromReadByte(layout::Version) == images.ConfigImage[0][layout::Version.offset];
    }
};

}  // namespace morvale
