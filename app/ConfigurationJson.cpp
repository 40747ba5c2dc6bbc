/*
 * Turns a switch configuration that has already been read into one line of JSON. Members go into
 * an insertion-ordered object, so the order of the assignments in configurationJson is the order
 * of the output. Missing knowledge is expressed in two ways: members that depend on the
 * switch-wide state become null without it, while a chip without an EEPROM gets a shortened
 * object. Port masks pass through one helper, which gives forwarding and VLAN lists the same form.
 */
#include "app/ConfigurationJson.h"

#include <nlohmann/json.hpp>

#include "access/VlanFile.h"
#include "app/SettingsKeys.h"
#include "settings/SettingsValidation.h"

namespace morvale {

namespace {

// Members in the order they are set.
using Json = nlohmann::ordered_json;

// Bit p stands for port p + 1: mask 0x05 gives [1,3], and mask 0 gives an empty array, not null.
Json portNumbers(PortMask mask) {
    Json list = Json::array();
    for (int p = 0; p < 32; ++p)
        if ((mask >> p) & 1) list.push_back(p + 1);
    return list;
}

const char* targetKey(StaticMacDestination::Target target) {
    switch (target) {
        case StaticMacDestination::Port: return keys::Port;
        case StaticMacDestination::Trunk: return keys::Trunk;
        case StaticMacDestination::Unknown: break;
    }
    // Unknown and a value outside the enumeration both end here, so the caller has a key to write
    // under in either case.
    return keys::Byte;
}

Json chipJson(const ChipState& chip) {
    Json j = Json::object();
    j[keys::Chip] = chip.chip;
    j[keys::Eeprom] = chip.eeprom;
    // Version, checksum and the members after them are left out here, not set to null, so a reader
    // has to look at the EEPROM flag first.
    if (!chip.eeprom) return j;
    j[keys::Version] = int{chip.version};
    j[keys::Checksum] = int{chip.checksum};
    j[keys::ChecksumOk] = chip.checksum == chip.computedChecksum;
    // Chip 0 does not get this member. The later chips get it even when the list is empty, so an
    // empty array there means no differences.
    if (chip.chip > 0) {
        Json differs = Json::array();
        for (uint8_t offset : chip.switchWideDifferences) differs.push_back(int{offset});
        j[keys::SwitchWideDiffersAt] = std::move(differs);
    }
    return j;
}

// The index e pairs each static MAC with its destination, so the destination list must be at least
// as long as the MAC list. Entries are written even when the table is marked invalid; the valid
// flag lets the reader decide.
Json staticMacsJson(const SwitchSettings& settings, const SwitchWideState& wide) {
    Json entries = Json::array();
    for (size_t e = 0; e < settings.staticMacs.size(); ++e) {
        const SwitchSettings::StaticMac& mac = settings.staticMacs[e];
        const StaticMacDestination& to = wide.staticMacDestinations[e];
        Json entry = Json::object();
        entry[keys::Port] = mac.port;
        entry[keys::Destination] = Json::object();
        // The key tells what kind of destination the number is, so port 2 and trunk 2 stay
        // distinct.
        entry[keys::Destination][targetKey(to.target)] = to.destination;
        entry[keys::Mac] = macAddressText(mac.mac);
        entries.push_back(std::move(entry));
    }
    Json j = Json::object();
    j[keys::EndMarker] = int{wide.staticMacEndMarker};
    j[keys::Valid] = wide.staticMacTableValid;
    j[keys::Entries] = std::move(entries);
    return j;
}

}  // namespace

std::string configurationJson(const SwitchConfiguration& config) {
    const SwitchSettings& settings = config.settings;
    const auto& wide = config.switchWide;
    Json j = Json::object();
    j[keys::Model] = Json::object();
    j[keys::Model][keys::Code] = int{config.modelCode};
    j[keys::Model][keys::Chips] = config.chips;
    j[keys::Model][keys::Ports] = config.ports;
    j[keys::FullDuplexSetting] = config.fullDuplexSetting;

    j[keys::Chips] = Json::array();
    for (const ChipState& chip : config.chipStates) j[keys::Chips].push_back(chipJson(chip));

    // Both branches are spelled as Json because the conditional operator needs one common type.
    j[keys::HardwareVersion] = wide ? Json(wide->hardwareVersion) : Json(nullptr);
    if (wide) {
        j[keys::Aging] = Json::object();
        j[keys::Aging][keys::Enabled] = settings.agingEnabled;
        j[keys::Aging][keys::Minutes] = settings.agingMinutes;
        j[keys::Aging][keys::Code] = int{wide->agingTimeCode};
        j[keys::LoadBalancing] = settings.balanceByMac ? keys::BalanceByMac : keys::BalanceByPort;
    } else {
        // Null keeps the member in place, so the top-level members are the same with and without
        // the switch-wide state.
        j[keys::Aging] = nullptr;
        j[keys::LoadBalancing] = nullptr;
    }

    j[keys::Trunks] = Json::array();
    for (int g = 0; g < SwitchSettings::TrunkGroups; ++g)
        if (settings.trunks[static_cast<size_t>(g)]) j[keys::Trunks].push_back(g + 1);

    j[keys::Ports] = Json::array();
    for (const PortState& port : config.portStates) {
        // Port numbers start at 1, so port 1 uses element 0; a port number of 0 would turn into a
        // huge index.
        const SwitchSettings::Port& set = settings.portSettings[static_cast<size_t>(port.port - 1)];
        Json p = Json::object();
        p[keys::Port] = port.port;
        p[keys::FlowControl] = set.flowControl;
        p[keys::Security] = set.security;
        p[keys::FullDuplex] = set.fullDuplex;
        p[keys::TrunkMember] = port.trunkMember;
        p[keys::ForwardsTo] = portNumbers(port.forwardsTo);
        j[keys::Ports].push_back(std::move(p));
    }

    j[keys::StaticMacs] = wide ? staticMacsJson(settings, *wide) : Json(nullptr);
    j[keys::VlanStore] = config.vlanStore == layout::VlanStorePlace::VlanEeprom ? keys::VlanEepromStore : VlanFileName;
    j[keys::Vlans] = Json::array();
    // An empty VLAN is kept as an empty array, so an entry's position still gives its VLAN number.
    for (PortMask vlan : settings.vlans) j[keys::Vlans].push_back(portNumbers(vlan));
    return j.dump() + "\n";
}

}  // namespace morvale
