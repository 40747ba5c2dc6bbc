#pragma once
// The settings file of --apply: the settings a switch is to hold, as one
// JSON object of the form --show --json prints, so that a file that
// --show --json wrote reads as it is.
//
//   {"model": {"code": 3, "chips": 3, "ports": 24},          checked
//    "aging": {"enabled": true, "minutes": 5},
//    "load_balancing": "mac",
//    "trunks": [1, 3],
//    "ports": [{"port": 5, "flow_control": true}, ...],
//    "static_macs": {"entries": [{"port": 5, "mac": "00:11:22:33:44:55"}]},
//    "vlans": [[1, 2], [3, 4, 5]]}
//
// A member left out (or null where --show writes null) leaves that setting
// as the switch holds it; a list given replaces the whole list. The members
// that --show prints but no screen sets (full_duplex_setting, chips,
// hardware_version, aging.code, trunk_member, forwards_to,
// static_macs.end_marker and .valid, an entry's destination, vlan_store)
// are read by nobody, whatever they hold.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/SwitchLayout.h"
#include "access/SwitchSettings.h"

namespace morvale {

// What no model exceeds: the file is checked against these before the
// switch is known; the switch's own limits are checked once it is probed.
inline constexpr int MostPorts = 24;
inline constexpr int MostTrunkGroups = MostPorts / 4;
inline constexpr int MostVlans = 16;  // VLAN Mapping's on a 24-port switch
inline constexpr int LeastAgingMinutes = 1;
inline constexpr int MostAgingMinutes = 5;

// "model": the switch the file was made for, each member compared with the
// probed switch's.
struct RequestedModel {
    std::optional<int> code, chips, ports;
    bool operator==(const RequestedModel&) const = default;
};

// One element of "ports": the port's flags the file sets.
struct RequestedPort {
    size_t at = 0;  // its index in the file's list, for messages
    int port = 0;   // 1-based
    std::optional<bool> flowControl, security, fullDuplex;
    bool operator==(const RequestedPort&) const = default;
};

// One element of "static_macs.entries"; the destination follows from the
// trunks, as on the Static MAC Address screen.
struct RequestedStaticMac {
    int port = 0;  // 1-based
    std::array<uint8_t, 6> mac{};
    bool operator==(const RequestedStaticMac&) const = default;
};

// What a settings file asks for; nullopt (or no element) is "as it is".
// Lists keep the file's order, so that an element's index names it.
struct RequestedSettings {
    std::optional<RequestedModel> model;
    std::optional<bool> agingEnabled;
    std::optional<int> agingMinutes;  // 1 to 5
    std::optional<bool> balanceByMac;
    std::optional<std::vector<int>> trunks;  // trunk groups, 1-based
    std::vector<RequestedPort> ports;        // each port once
    std::optional<std::vector<RequestedStaticMac>> staticMacs;
    std::optional<std::vector<PortMask>> vlans;
    bool operator==(const RequestedSettings&) const = default;
};

// Where in the file a problem is (a JSON path such as
// "ports[4].flow_control", or "line 3, column 7" for malformed JSON) and
// what it is.
struct SettingsProblem {
    std::string where;
    std::string problem;
};

// Reads a settings file's text; anything but one JSON object of known
// members with values of the right type and range is refused.
std::optional<RequestedSettings> parseSettings(std::string_view text, SettingsProblem& problem);

// Reads the settings file at `path` (a regular file of bounded size) and
// parses it; on failure nullopt and the one line to report, without its
// "morvale: ": "FILE: where: problem", or the file's own problem.
std::optional<RequestedSettings> readSettingsFile(const std::string& path, std::string& failure);

// The settings the file makes of `current`, the probed switch's (model
// `modelCode`): each member given replaces that setting, a list the whole
// list; a trunk change clears the stored VLANs, as the trunk APPLY does,
// unless the file gives VLANs. nullopt with the problem (where in the file,
// what) for a file made for another model or naming a port, trunk group or
// VLAN the switch does not have; the screens' own refusals are
// validateSettings'.
std::optional<SwitchSettings> settingsOver(const SwitchSettings& current, uint8_t modelCode,
                                           const RequestedSettings& requested, SettingsProblem& problem);

}  // namespace morvale
