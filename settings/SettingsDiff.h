#pragma once
// What changes between two settings of one switch, a line per change in the
// words of --show: "port 5: flow-control off -> on", "vlan 2: + port 7",
// "static mac 00:11:22:33:44:55: port 3 -> trunk 1".
#include <string>
#include <vector>

#include "access/SwitchSettings.h"

namespace morvale {

// The changes from `current` to `wanted` (both of the same switch), in the
// order the screens apply them: aging, load balancing, trunks, static MAC
// entries, ports, VLANs. None when the two are equal.
std::vector<std::string> settingsDiff(const SwitchSettings& current, const SwitchSettings& wanted);

}  // namespace morvale
