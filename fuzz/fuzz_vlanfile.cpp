// Any VLAN file on a switch without a VLAN EEPROM: the VLANs read fit the
// VLAN Mapping screen's table and never hold a port the model does not have.
#include "fuzz/FuzzFiles.h"
#include "platform/Clock.h"
#include "platform/PacedPort.h"
#include "settings/VlanStore.h"
#include "sim/SimSwitch.h"

using namespace morvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int portsByModel[] = {8, 16, 24};
    const int ports = portsByModel[data[0] % 3];
    fuzzing::writeInput(VlanFileName, data + 1, size - 1);
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(ports, false), clock);
    PacedPort port(sim, clock);  // the absent VLAN EEPROM's write polls until the clock says
    SwitchLink link(port, clock);
    link.images.lastChip = static_cast<uint8_t>(ports / 8 - 1);
    VlanStore store(link);
    const std::vector<PortMask> vlans = store.readVlans();
    if (vlans.size() > 32) __builtin_trap();
    for (PortMask vlan : vlans)
        if (ports < 32 && (vlan >> ports) != 0) __builtin_trap();
    return 0;
}
