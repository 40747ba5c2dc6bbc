/*
 * Compares the settings a switch holds with the wanted ones, works out which groups of settings
 * change, and gathers the reasons a change must be refused. validateSettings checks the shape
 * first and stops there if it is wrong, because the later checks index ports and trunk groups by
 * it. stepsBetween then picks which of the other checks run, so a group that stays as it is raises
 * no refusal. The checks keep no state between calls: each appends to the caller's vector, so one
 * call can report several faults.
 */
#include "settings/SettingsValidation.h"

#include <cstdio>

#include "access/SwitchConfiguration.h"

namespace morvale {

namespace {

constexpr int FullDuplexPorts = 2;  // Port Configuration offers Full Duplex on ports 1 and 2 only
constexpr int LongestAging = 5;

size_t at(int index) { return static_cast<size_t>(index); }

std::string portWhere(int port) { return "port " + std::to_string(port); }
// Takes an index from 0 and names it from 1. checkVlans also passes vlans.size(), which names the
// VLAN that would follow the list: with three VLANs, "vlan 4".
std::string vlanWhere(size_t v) { return "vlan " + std::to_string(v + 1); }

// An entry whose octets are all 0 does not count as an address for the port.
bool hasStaticMac(const SwitchSettings& settings, int port) {
    for (const SwitchSettings::StaticMac& entry : settings.staticMacs)
        if (entry.port == port)
            for (uint8_t octet : entry.mac)
                if (octet != 0) return true;
    return false;
}

// The shape the switch gives: its ports, its trunk groups, its VLAN ports.
void checkShape(const SwitchSettings& current, const SwitchSettings& wanted, std::vector<SettingsError>& errors) {
    if (wanted.ports != current.ports) {
        errors.push_back({"model", "the switch has " + std::to_string(current.ports) + " ports, not " +
                                       std::to_string(wanted.ports)});
        // With the wrong port count the comparisons below would only add misleading errors.
        return;
    }
    if (wanted.portSettings.size() != at(wanted.ports))
        errors.push_back({"ports", "settings for " + std::to_string(wanted.portSettings.size()) + " ports, not " +
                                       std::to_string(wanted.ports)});
    // trunkGroups() is also the index of the first group the model lacks: if it is 2, a set
    // trunks[2] is reported as "trunk 3".
    for (int g = wanted.trunkGroups(); g < SwitchSettings::TrunkGroups; ++g)
        if (wanted.trunks[at(g)]) errors.push_back({"trunk " + std::to_string(g + 1), "not on this model"});
}

void checkAging(const SwitchSettings& wanted, std::vector<SettingsError>& errors) {
    if (wanted.agingMinutes < 1 || wanted.agingMinutes > LongestAging)
        errors.push_back({"aging-time", std::to_string(wanted.agingMinutes) + " min: 1 to 5 min"});
}

void checkBalancing(const SwitchSettings& current, const SwitchSettings& wanted, const SettingsSteps& steps,
                    std::vector<SettingsError>& errors) {
    // Balancing by port passes only when the switch already balances that way and no trunk step is
    // due.
    if (wanted.balanceByMac) return;
    if (steps.trunks)
        errors.push_back({"load-balancing", "port: applying trunks sets balancing by MAC address"});
    else if (current.balanceByMac)
        errors.push_back({"load-balancing", "port: only balancing by MAC address can be set"});
}

void checkStaticMacs(const SwitchSettings& wanted, std::vector<SettingsError>& errors) {
    if (wanted.staticMacs.size() > at(layout::StaticMacEntries))
        errors.push_back({"static-macs", std::to_string(wanted.staticMacs.size()) + " entries: at most 20"});
    for (size_t e = 0; e < wanted.staticMacs.size(); ++e) {
        const SwitchSettings::StaticMac& entry = wanted.staticMacs[e];
        const std::string where = "static mac " + macAddressText(entry.mac);
        if (entry.port < 1 || entry.port > wanted.ports)
            errors.push_back({where, "port " + std::to_string(entry.port) + " is not a port of the switch"});
        // Only later entries are compared and the first match ends the search, so an address
        // listed three times gives two errors, not three.
        for (size_t later = e + 1; later < wanted.staticMacs.size(); ++later)
            if (wanted.staticMacs[later].mac == entry.mac) {
                errors.push_back({where, "listed twice"});
                break;
            }
    }
}

void checkPorts(const SwitchSettings& current, const SwitchSettings& wanted, bool fullDuplexSetting,
                std::vector<SettingsError>& errors) {
    for (int p = 1; p <= wanted.ports; ++p) {
        const SwitchSettings::Port& was = current.portSettings[at(p - 1)];
        const SwitchSettings::Port& now = wanted.portSettings[at(p - 1)];
        // Only a change is tested, so a port above 2 that already differs from the default keeps
        // its value without a refusal.
        if (now.fullDuplex != was.fullDuplex) {
            if (!fullDuplexSetting)
                errors.push_back({portWhere(p), "full-duplex: the switch has no Full Duplex setting"});
            else if (p > FullDuplexPorts)
                errors.push_back({portWhere(p), "full-duplex: can be set on ports 1 and 2 only"});
        }
        // The address is looked up in the wanted list, so an entry added in the same change counts
        // and one being removed does not.
        if (now.security && !was.security && !hasStaticMac(wanted, p))
            errors.push_back({portWhere(p), "security: no static MAC address for the port"});
    }
}

// A VLAN's members, a trunk counted once (through its first port).
int vlanSize(PortMask vlan, PortMask trunkPorts) {
    int size = 0;
    for (int i = 0; i < 32; ++i) {
        if (!((vlan >> i) & 1)) continue;
        // With ports 1 to 4 a trunk, a VLAN of ports 1 to 5 (0x1F) counts index 0 for the trunk
        // and index 4 for port 5, giving 2.
        if (!((trunkPorts >> i) & 1) || i % SwitchSettings::PortsPerTrunk == 0) ++size;
    }
    return size;
}

void checkVlans(const SwitchSettings& wanted, std::vector<SettingsError>& errors) {
    const PortMask present = portsOfChips(wanted.chips());
    const PortMask trunkPorts = wanted.trunkPorts() & present;
    if (wanted.vlans.size() > at(wanted.maxVlans()))
        errors.push_back({"vlans", std::to_string(wanted.vlans.size()) + " VLANs: at most " +
                                       std::to_string(wanted.maxVlans()) + " on this model"});
    // Gathers the ports of every VLAN for the check on left-over ports after the loop.
    PortMask covered = 0;
    for (size_t v = 0; v < wanted.vlans.size(); ++v) {
        const PortMask vlan = wanted.vlans[v];
        covered |= vlan;
        if (vlan & ~present)
            errors.push_back({vlanWhere(v), "ports " + portList(vlan & ~present) + " not on the switch"});
        // Ports the switch lacks are masked off first, so they cannot make up the two: port 1 plus
        // an absent port gets both errors.
        if (vlanSize(vlan & present, trunkPorts) < 2)
            errors.push_back({vlanWhere(v), "connects fewer than two ports or trunks"});
        for (int g = 0; g < wanted.trunkGroups(); ++g) {
            const PortMask group = PortMask{0xF} << (SwitchSettings::PortsPerTrunk * g);
            // For g = 1 the group is 0xF0, ports 5 to 8: a VLAN with 0x30 of it is refused, while
            // one with none or all four passes.
            if ((trunkPorts & group) && (vlan & group) && (vlan & group) != group)
                errors.push_back({vlanWhere(v), "holds part of trunk " + std::to_string(g + 1)});
        }
        // The error goes to the later VLAN and names the lowest-numbered match.
        for (size_t w = 0; w < v; ++w)
            if (wanted.vlans[w] == vlan) {
                errors.push_back({vlanWhere(v), "the same ports as vlan " + std::to_string(w + 1)});
                break;
            }
    }
    if (wanted.vlans.size() == 1 && (wanted.vlans[0] & present) == present)
        errors.push_back({vlanWhere(0), "holds every port, which is no VLAN"});
    // The ports in no VLAN form one of their own, which a single port cannot.
    const PortMask alone = present & ~covered;
    // alone & (alone - 1) drops the lowest set bit, so 0 means a single port: 0x10 gives 0, 0x30
    // leaves 0x20. With no VLANs wanted, no automatic one is formed and the test is skipped.
    if (!wanted.vlans.empty() && alone != 0 && (alone & (alone - 1)) == 0) {
        int port = 1;
        while (!((alone >> (port - 1)) & 1)) ++port;
        errors.push_back({vlanWhere(wanted.vlans.size()), "would hold only port " + std::to_string(port)});
    }
}

}  // namespace

std::string macAddressText(const std::array<uint8_t, 6>& mac) {
    // Six pairs of digits and five colons take 17 characters, plus the terminating null.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

SettingsSteps stepsBetween(const SwitchSettings& current, const SwitchSettings& wanted) {
    // trunks has to be set before vlans, which reads it: when a trunk step is due, even an
    // unchanged, non-empty VLAN list needs a vlans step to be stored again.
    SettingsSteps steps;
    steps.aging = wanted.agingEnabled != current.agingEnabled || wanted.agingMinutes != current.agingMinutes;
    // Only a trunk APPLY sets balancing by MAC address.
    steps.trunks = wanted.trunks != current.trunks || (wanted.balanceByMac && !current.balanceByMac);
    steps.staticMacs = wanted.staticMacs != current.staticMacs;
    steps.ports = wanted.portSettings != current.portSettings;
    // A trunk APPLY leaves no VLAN stored.
    steps.vlans = steps.trunks ? !wanted.vlans.empty() : wanted.vlans != current.vlans;
    return steps;
}

std::vector<SettingsError> validateSettings(const SwitchSettings& current, const SwitchSettings& wanted,
                                            bool fullDuplexSetting) {
    std::vector<SettingsError> errors;
    checkShape(current, wanted, errors);
    // checkPorts indexes both portSettings lists up to the port count without a bounds check, so
    // neither may differ from it in length.
    if (!errors.empty() || current.portSettings.size() != at(current.ports)) return errors;
    const SettingsSteps steps = stepsBetween(current, wanted);
    // Disabling keeps the stored time, whatever it reads.
    if (steps.aging && (wanted.agingEnabled || wanted.agingMinutes != current.agingMinutes)) checkAging(wanted, errors);
    // Runs whatever the steps are: going from balancing by MAC address to balancing by port sets
    // no step of its own and would otherwise go unnoticed.
    checkBalancing(current, wanted, steps, errors);
    if (steps.staticMacs) checkStaticMacs(wanted, errors);
    if (steps.ports) checkPorts(current, wanted, fullDuplexSetting, errors);
    if (steps.vlans) checkVlans(wanted, errors);
    return errors;
}

}  // namespace morvale
