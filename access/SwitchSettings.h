#pragma once
// A switch's settings as the settings screens present them: what a user can
// set, without the bytes that hold it. Decoded from the chips' images by
// decodeConfiguration (access/SwitchConfiguration.h); turned back into bytes
// by encodeSettings (settings/SettingsEncoding.h).
#include <array>
#include <cstdint>
#include <vector>

#include "access/SwitchLayout.h"

namespace morvale {

struct SwitchSettings {
    // Port Configuration's three switches of one port.
    struct Port {
        bool flowControl = false;
        bool security = false;
        bool fullDuplex = false;
        bool operator==(const Port&) const = default;
    };
    // A Static MAC Address row: an address bound to a port. Where the switch
    // sends it (the port or the port's trunk) follows from the trunks.
    struct StaticMac {
        int port = 1;  // 1-based
        std::array<uint8_t, 6> mac{};
        bool operator==(const StaticMac&) const = default;
    };

    static constexpr int TrunkGroups = 8;
    static constexpr int PortsPerTrunk = 4;

    int ports = 8;  // 8 per switch chip

    // System Configuration.
    bool agingEnabled = false;
    // Minutes, 1 to 5 as set; a stored time below a minute reads 0. Kept
    // while aging is disabled.
    int agingMinutes = 0;

    // Trunk Port Assignment: trunk group g (0-based) joins ports 4g + 1 to
    // 4g + 4; a group counts as a trunk when its first port is a member.
    std::array<bool, TrunkGroups> trunks{};
    bool balanceByMac = false;  // load balancing by MAC address, else by port

    std::vector<Port> portSettings;     // port p at index p - 1, one per port
    std::vector<StaticMac> staticMacs;  // in table order, at most 20
    std::vector<PortMask> vlans;        // VLAN v + 1 at index v, as VLAN Mapping shows them

    int chips() const { return ports / 8; }
    int trunkGroups() const { return ports / PortsPerTrunk; }
    // How many VLANs VLAN Mapping offers on this model.
    int maxVlans() const { return chips() >= 3 ? 16 : 8; }
    // The ports of the trunk groups that are trunks.
    PortMask trunkPorts() const {
        PortMask mask = 0;
        for (int g = 0; g < TrunkGroups; ++g)
            if (trunks[static_cast<size_t>(g)]) mask |= PortMask{0xF} << (PortsPerTrunk * g);
        return mask;
    }

    bool operator==(const SwitchSettings&) const = default;
};

}  // namespace morvale
