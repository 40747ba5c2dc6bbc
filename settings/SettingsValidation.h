#pragma once
// Which of a switch's settings change, and whether the screens could make
// the change: what encodeSettings refuses, each with where and what.
#include <string>
#include <vector>

#include "access/SwitchSettings.h"

namespace morvale {

// One refusal: where, in the words of --show ("port 5", "vlan 2",
// "static mac 00:11:22:33:44:55"), and what is wrong there.
struct SettingsError {
    std::string where;
    std::string what;
    bool operator==(const SettingsError&) const = default;
};

// The screens' APPLYs that going from one settings value to another takes,
// in the order their effects build on each other.
struct SettingsSteps {
    bool aging = false;       // System Configuration
    bool trunks = false;      // Trunk Port Assignment: clears the stored VLANs, sets balancing by MAC address
    bool staticMacs = false;  // Static MAC Address
    bool ports = false;       // Port Configuration
    bool vlans = false;       // VLAN Mapping
    bool any() const { return aging || trunks || staticMacs || ports || vlans; }
};
SettingsSteps stepsBetween(const SwitchSettings& current, const SwitchSettings& wanted);

// What keeps `wanted` from being applied over `current` as the screens
// apply it: a shape that is not the switch's, values out of range, and the
// refusals of the screens (security without a static MAC entry, more than
// 20 entries, a port left alone outside every VLAN). Only the settings that
// change are checked. `fullDuplexSetting`: the switch offers Full Duplex.
std::vector<SettingsError> validateSettings(const SwitchSettings& current, const SwitchSettings& wanted,
                                            bool fullDuplexSetting);

// "00:11:22:33:44:55".
std::string macAddressText(const std::array<uint8_t, 6>& mac);

}  // namespace morvale
