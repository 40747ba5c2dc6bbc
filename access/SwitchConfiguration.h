#pragma once
// The configuration a switch holds, decoded from its chips' EEPROM images
// through the layout: its settings (access/SwitchSettings.h) and what else
// the bytes show, and its text form (the JSON form is the program's,
// app/ConfigurationJson). The one decoder of every
// program that shows a switch (morvale --show, morvale-sim show) and of the
// settings the encoder starts from.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "access/SwitchLayout.h"
#include "access/SwitchSettings.h"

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

// What the bytes show of a port beyond its settings.
struct PortState {
    int port = 0;  // 1-based
    bool trunkMember = false;
    PortMask forwardsTo = 0;
};

// Where a static MAC entry's destination byte sends the address.
struct StaticMacDestination {
    enum Target { Port, Trunk, Unknown };
    Target target = Port;
    int destination = 0;  // the port or trunk (1-based), or for Unknown the byte
};

// What chip 0 holds of the bytes every chip holds alike, beyond the settings.
struct SwitchWideState {
    const char* hardwareVersion = "";
    uint8_t agingTimeCode = 0;
    uint8_t staticMacEndMarker = 0;
    bool staticMacTableValid = false;  // the marker is 0x5F plus a multiple of 8
    // The destination of each of the settings' static MAC entries, in order.
    std::vector<StaticMacDestination> staticMacDestinations;
};

struct SwitchConfiguration {
    uint8_t modelCode = 0;
    int chips = 1;
    int ports = 8;
    bool fullDuplexSetting = true;
    std::vector<ChipState> chipStates;
    std::optional<SwitchWideState> switchWide;  // none without chip 0's EEPROM
    std::vector<PortState> portStates;          // the ports of chips with an EEPROM
    layout::VlanStorePlace vlanStore = layout::VlanStorePlace::VlanEeprom;
    // The settable part. What a chip without an EEPROM (only a simulated
    // switch can lack one) would hold reads as off; without chip 0's, so do
    // the switch-wide settings.
    SwitchSettings settings;
};

SwitchConfiguration decodeConfiguration(const ConfigurationSource& source);

// One fact a line, "key: value" (the format is described in morvale(1)).
std::string configurationText(const SwitchConfiguration& configuration);

// Ascending port numbers; runs of three or more as "a-b", the rest by
// commas; "none" for an empty set.
std::string portList(PortMask ports);

}  // namespace morvale
