#pragma once
#include "access/ParallelPort.h"
#include "access/SwitchImages.h"
#include "access/TwoWire.h"

namespace morvale {

// Everything the settings need to reach the switch: the port lines, the
// two-wire protocol on them and the images of the chips' EEPROMs.
struct SwitchLink {
    SwitchLink(PortIo& io, Clock& clock) : port(io, clock), bus(port, clock) {}

    ParallelPort port;
    TwoWireBus bus;
    SwitchImages images;

    uint8_t lastChip() const { return images.lastChip; }
    int ports() const { return images.ports(); }
    Bank& bank(uint8_t chip) { return images.ConfigImage[chip]; }
};

}  // namespace morvale
