/*
 * Compares two settings of one switch and gathers a text line for each difference, appending to
 * one list in a fixed order. Static MAC entries are matched by address and VLANs by their place in
 * the list, so a moved entry is reported differently in the two. A MAC entry's destination is
 * worked out from the trunks of its own settings, so switching a trunk on or off shows up on the
 * entries of its ports as well as on the trunks line.
 */
#include "settings/SettingsDiff.h"

#include <algorithm>

#include "access/SwitchConfiguration.h"
#include "settings/SettingsValidation.h"

namespace morvale {

namespace {

size_t at(int index) { return static_cast<size_t>(index); }

const char* onOff(bool on) { return on ? "on" : "off"; }

// "1 (ports 1-4), 3 (ports 9-12)", as --show lists the trunks.
std::string trunksText(const SwitchSettings& settings) {
    std::string out;
    for (int g = 0; g < SwitchSettings::TrunkGroups; ++g) {
        if (!settings.trunks[at(g)]) continue;
        // Group index 2 gives 4 * 2 + 1 = 9, hence "3 (ports 9-12)".
        const int first = SwitchSettings::PortsPerTrunk * g + 1;
        out += (out.empty() ? "" : ", ") + std::to_string(g + 1) + " (ports " + std::to_string(first) + "-" +
               std::to_string(first + SwitchSettings::PortsPerTrunk - 1) + ")";
    }
    return out.empty() ? "none" : out;
}

// Where the switch sends a static MAC entry's address: its port, or the
// trunk the port is a member of.
std::string destinationText(const SwitchSettings& settings, int port) {
    // Port 7 is in group (7 - 1) / 4 = 1, reported as trunk 2 if that trunk is on, else as port 7.
    const int group = (port - 1) / SwitchSettings::PortsPerTrunk;
    if (group >= 0 && group < SwitchSettings::TrunkGroups && settings.trunks[at(group)])
        return "trunk " + std::to_string(group + 1);
    return "port " + std::to_string(port);
}

// "port 7", "ports 1-4": a set of ports after a sign.
std::string portsText(PortMask ports) {
    // Clearing the lowest set bit leaves 0 when there was only one: 0b1000 & 0b0111 is 0, 0b1010 &
    // 0b1001 is not.
    const bool one = (ports & (ports - 1)) == 0;
    return (one ? "port " : "ports ") + portList(ports);
}

// Matches the address alone, so an entry that moved to another port is still found. The pointer is
// into settings, and null when there is no match.
const SwitchSettings::StaticMac* findMac(const SwitchSettings& settings, const std::array<uint8_t, 6>& mac) {
    for (const SwitchSettings::StaticMac& entry : settings.staticMacs)
        if (entry.mac == mac) return &entry;
    return nullptr;
}

void staticMacDiff(const SwitchSettings& current, const SwitchSettings& wanted, std::vector<std::string>& out) {
    // Trunks count too: an entry left on port 3 still changes destination when trunk 1 is switched
    // on.
    if (current.staticMacs == wanted.staticMacs && current.trunks == wanted.trunks) return;
    // Stays true only while both tables hold the same addresses on the same ports, whatever their
    // order or destinations.
    bool sameEntries = current.staticMacs.size() == wanted.staticMacs.size();
    // Removed and changed entries in the current table's order, then the new ones in the wanted order.
    for (const SwitchSettings::StaticMac& was : current.staticMacs) {
        const std::string where = "static mac " + macAddressText(was.mac) + ": ";
        const SwitchSettings::StaticMac* now = findMac(wanted, was.mac);
        if (!now) {
            out.push_back(where + "- " + destinationText(current, was.port));
            sameEntries = false;
            continue;
        }
        const std::string from = destinationText(current, was.port), to = destinationText(wanted, now->port);
        // A move from port 2 to port 3 inside trunk 1 keeps the destination, so the ports are
        // named to make the change visible.
        if (from != to)
            out.push_back(where + from + " -> " + to);
        else if (was.port != now->port)  // within one trunk
            out.push_back(where + "port " + std::to_string(was.port) + " (" + from + ") -> port " +
                          std::to_string(now->port) + " (" + to + ")");
        if (was.port != now->port) sameEntries = false;
    }
    for (const SwitchSettings::StaticMac& now : wanted.staticMacs)
        if (!findMac(current, now.mac)) {
            out.push_back("static mac " + macAddressText(now.mac) + ": + " + destinationText(wanted, now.port));
            sameEntries = false;
        }
    // The same entries in another order are another table.
    if (sameEntries && current.staticMacs != wanted.staticMacs) out.push_back("static-macs: order changed");
}

void vlanDiff(const SwitchSettings& current, const SwitchSettings& wanted, std::vector<std::string>& out) {
    // Dropping the first of three VLANs moves the others up, so VLANs 1 and 2 can show as changed
    // and VLAN 3 as removed.
    const size_t count = std::max(current.vlans.size(), wanted.vlans.size());
    for (size_t v = 0; v < count; ++v) {
        const std::string where = "vlan " + std::to_string(v + 1) + ": ";
        if (v >= wanted.vlans.size()) {
            out.push_back(where + "removed (" + portList(current.vlans[v]) + ")");
            continue;
        }
        if (v >= current.vlans.size()) {
            out.push_back(where + "new, " + portsText(wanted.vlans[v]));
            continue;
        }
        const PortMask was = current.vlans[v], now = wanted.vlans[v];
        // From ports 1 and 2 to ports 2 and 3: now & ~was leaves port 3, added, and was & ~now
        // leaves port 1, removed.
        if (now & ~was) out.push_back(where + "+ " + portsText(now & ~was));
        if (was & ~now) out.push_back(where + "- " + portsText(was & ~now));
    }
}

}  // namespace

std::vector<std::string> settingsDiff(const SwitchSettings& current, const SwitchSettings& wanted) {
    std::vector<std::string> out;
    if (current.agingEnabled != wanted.agingEnabled)
        out.push_back(std::string("aging: ") + (current.agingEnabled ? "enabled" : "disabled") + " -> " +
                      (wanted.agingEnabled ? "enabled" : "disabled"));
    // Compared even when aging is disabled in both settings.
    if (current.agingMinutes != wanted.agingMinutes)
        out.push_back("aging-time: " + std::to_string(current.agingMinutes) + " min -> " +
                      std::to_string(wanted.agingMinutes) + " min");
    if (current.balanceByMac != wanted.balanceByMac)
        out.push_back(std::string("load-balancing: ") + (current.balanceByMac ? "mac" : "port") + " -> " +
                      (wanted.balanceByMac ? "mac" : "port"));
    if (current.trunks != wanted.trunks) out.push_back("trunks: " + trunksText(current) + " -> " + trunksText(wanted));
    staticMacDiff(current, wanted, out);
    // Stops at the shorter list, so neither is indexed past its end.
    const size_t ports = std::min(current.portSettings.size(), wanted.portSettings.size());
    for (size_t p = 0; p < ports; ++p) {
        const SwitchSettings::Port& was = current.portSettings[p];
        const SwitchSettings::Port& now = wanted.portSettings[p];
        const std::string where = "port " + std::to_string(p + 1) + ": ";
        auto flag = [&](const char* name, bool from, bool to) {
            if (from != to) out.push_back(where + name + " " + onOff(from) + " -> " + onOff(to));
        };
        flag("flow-control", was.flowControl, now.flowControl);
        flag("security", was.security, now.security);
        flag("full-duplex", was.fullDuplex, now.fullDuplex);
    }
    vlanDiff(current, wanted, out);
    return out;
}

}  // namespace morvale
