#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace morvale {

using TrunkMembers = std::array<uint8_t, 32>;  // per port index: 1 = trunk member

// Which ports are trunk members (trunk group g = ports 4g + 1 to 4g + 4) and
// whether any is. Kept by the Trunk Port Assignment settings; read by the
// Static MAC and VLAN settings.
struct TrunkFlags {
    TrunkMembers trunkMember{};
    uint8_t trunkActive = 0;

    // Whether port index `port` (0 to 31) is a trunk member.
    bool member(int port) const { return trunkMember[static_cast<size_t>(port)] == 1; }
};

}  // namespace morvale
