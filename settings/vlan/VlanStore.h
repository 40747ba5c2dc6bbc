#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "access/SwitchLink.h"
#include "ui/ScreenCatalogue.h"

namespace morvale {

using PortMask = uint32_t;  // bit i = port i + 1

constexpr const char* VlanFileName = "morvale.dos";

// The VLAN definitions and their store: the VLAN EEPROM on bus 3 when one
// answers there, otherwise the VLAN file in the current directory, chosen
// afresh at every access.
class VlanStore {
public:
    VlanStore(SwitchLink& link, ScreenCatalogue& catalogue) : link_(link), catalogue_(catalogue) {}

    std::array<std::array<uint8_t, 32>, 32> VlanTable{};  // [VLAN row][port index] = 0 or 1
    uint8_t currentVlan = 0;
    uint8_t lastVlan = 0;   // number of VLANs minus one; 0 for none or one
    uint8_t maxVlans = 8;

    uint8_t probeVlanEeprom();
    void readVlanStore(std::array<PortMask, 32>& entries);
    // last = 0..15 writes rows 0..last; last = -1 clears the store. Returns
    // false when the VLAN file could not be written (the old file is kept).
    bool writeVlanStore(const std::array<std::array<uint8_t, 32>, 32>* table, int8_t last);
    void loadVlanTable();

    // Directory of the VLAN file (the current directory unless a test says otherwise).
    std::string directory = ".";

private:
    std::string filePath() const;

    SwitchLink& link_;
    ScreenCatalogue& catalogue_;
};

}  // namespace morvale
