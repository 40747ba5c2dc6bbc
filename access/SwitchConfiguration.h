#pragma once
// The configuration a switch holds, decoded from its chips' EEPROM images
// through the layout, and its text and JSON forms: the one decoder of every
// program that shows a switch (morvale --show, morvale-sim show).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access/SwitchLayout.h"

namespace morvale {

// What a configuration is decoded from.
struct ConfigurationSource {
    uint8_t modelCode = 0;
    // Chip c's EEPROM, for every chip of the model; null for a chip with no
    // EEPROM on its bus (only a simulated switch can tell).
    std::array<const Bank*, 4> chips{};
    bool fullDuplexSetting = true;  // the Full Duplex sense line reads 0
    layout::VlanStorePlace vlanStore = layout::VlanStorePlace::VlanEeprom;
    layout::VlanStoreEntries vlanEntries{};  // as a read of that store gives them
};

struct ChipState {
    int chip = 0;
    bool eeprom = false;  // false: nothing else below is known
    uint8_t version = 0;
    uint8_t checksum = 0;          // as stored
    uint8_t computedChecksum = 0;  // over the bytes it covers
    // Chips after the first: the switch-wide bytes that differ from chip 0's.
    std::vector<uint8_t> switchWideDifferences;
};

struct PortState {
    int port = 0;  // 1-based
    bool flowControl = false, security = false, fullDuplex = false, trunkMember = false;
    PortMask forwardsTo = 0;
};

struct StaticMac {
    enum Target { Port, Trunk, Unknown };
    int port = 0;  // 1-based: the port byte + 1
    Target target = Port;
    int destination = 0;  // the port or trunk (1-based), or for Unknown the byte
    std::array<uint8_t, 6> mac{};
};

// Settings every chip holds alike, as chip 0 holds them.
struct SwitchWideSettings {
    const char* hardwareVersion = "";
    bool agingEnabled = false;
    uint8_t agingTimeCode = 0;
    int agingMinutes = 0;  // the code / 51, the remainder dropped
    bool balanceByMac = false;
    uint8_t staticMacEndMarker = 0;
    bool staticMacTableValid = false;  // the marker is 0x5F plus a multiple of 8
    std::vector<StaticMac> staticMacs;
};

struct SwitchConfiguration {
    uint8_t modelCode = 0;
    int chips = 1;
    int ports = 8;
    bool fullDuplexSetting = true;
    std::vector<ChipState> chipStates;
    std::optional<SwitchWideSettings> switchWide;  // none without chip 0's EEPROM
    // Trunk groups (1-based) that Trunk Port Assignment shows as trunks: those
    // whose first port is a member.
    std::vector<int> trunks;
    std::vector<PortState> portStates;  // the ports of chips with an EEPROM
    layout::VlanStorePlace vlanStore = layout::VlanStorePlace::VlanEeprom;
    std::vector<PortMask> vlans;  // as VLAN Mapping shows them
};

SwitchConfiguration decodeConfiguration(const ConfigurationSource& source);

// One fact a line, "key: value" (the format is described in morvale(1)).
std::string configurationText(const SwitchConfiguration& configuration);
// One JSON object (its schema is in morvale(1)), ending with a newline.
std::string configurationJson(const SwitchConfiguration& configuration);

// Ascending port numbers; runs of three or more as "a-b", the rest by
// commas; "none" for an empty set.
std::string portList(PortMask ports);

}  // namespace morvale
