#pragma once
#include <array>
#include <cstdint>

namespace morvale {

// Which ports are trunk members (trunk group g = ports 4g + 1 to 4g + 4) and
// whether any is. Kept by the Trunk Port Assignment settings; read by the
// Static MAC and VLAN settings.
struct TrunkFlags {
    std::array<uint8_t, 32> trunkMember{};  // per port index: 1 = trunk member
    uint8_t trunkActive = 0;
};

}  // namespace morvale
