#pragma once
// Each setting's rules over the chips' images, once: the steps a settings
// screen's APPLY runs on ConfigImage before it hands its ranges to the
// EEPROM writer, and that encodeSettings composes. Every step works on the
// unit's chips 0 to chipCount - 1 (8 ports each); a switch-wide byte is set
// in chip 0 and copied into every chip, as the writer copies it when it
// writes the byte.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "access/EepromBytes.h"
#include "access/SwitchLayout.h"
#include "access/SwitchSettings.h"
#include "settings/VlanApplySteps.h"
#include "settings/VlanRows.h"

namespace morvale {

// ---------------------------------------------------------------- aging

// Aging on or off; the time is stored only when `minutes` is given (a time
// changed while aging stays disabled is not stored by the screen).
void encodeAging(Image& chips, int chipCount, bool enabled, std::optional<int> minutes);

// ---------------------------------------------------------------- trunks

// The trunk-member flag of every port of `trunkPorts`.
TrunkMembers trunkMembersOf(PortMask trunkPorts);
// The trunk-member flags as the unit's chips hold them.
TrunkMembers trunkMembersIn(const Image& chips, int chipCount);

// Trunking as `member` says: balancing by MAC address, each port's trunk
// flag, and forwarding masks in which every port reaches all ports but
// itself and, in a trunk, its trunk partners. Banks past the unit's chips
// are left with no masks.
void encodeTrunks(Image& chips, int chipCount, const TrunkMembers& member);

// The chips' static MAC tables, wherever the re-pointing pass reads and
// writes them (the images, or the EEPROMs themselves).
class StaticMacTables {
public:
    virtual ~StaticMacTables() = default;
    // Before the first byte of `chip`.
    virtual void openChip(int chip) = 0;
    virtual uint8_t read(int chip, EepromAddress at) = 0;
    virtual void write(int chip, EepromAddress at, uint8_t value) = 0;
};

// Each chip's stored entries pointed at the trunk of their port, or back at
// the port when it left its trunk; an entry whose port byte is no port of
// any model is left alone, and a chip with no entries ends the pass (every
// chip holds the same table).
void repointStaticMacs(StaticMacTables& tables, int chipCount, const TrunkMembers& member);
// The same pass over the images.
void repointStaticMacs(Image& chips, int chipCount, const TrunkMembers& member);

// ---------------------------------------------------------------- static MAC addresses

// A slot of the static MAC table as a screen holds it.
struct StaticMacEntry {
    uint16_t port = 0;  // port number as typed, 1-based; 0 in a slot never filled
    std::array<uint8_t, 6> mac{};
};
using StaticMacSlots = std::array<StaticMacEntry, layout::StaticMacEntries>;

// Every slot of the table rebuilt from `slots`, those past `count` too, and
// the end marker that makes the first `count` entries count. An entry goes
// to the trunk of its port when the port is a trunk member.
void encodeStaticMacs(Image& chips, int chipCount, const StaticMacSlots& slots, int count, const TrunkMembers& member);

// ---------------------------------------------------------------- ports

// Flow control, security and (ports 1 and 2 of each chip) full duplex of
// each port, `ports[p]` for port index p.
void encodePorts(Image& chips, int chipCount, std::span<const SwitchSettings::Port> ports);

// ---------------------------------------------------------------- VLANs

struct VlanMasks {
    AutomaticVlan automatic;
    int lastVlan = 0;  // the table's last VLAN row, the automatic VLAN included when added
    bool refused() const { return automatic.refused(); }
};

// The VLAN apply's steps on `table` (rows 0 to maxVlans - 1 as edited): the
// list cleaned and packed in the table, the automatic VLAN added, and the
// forwarding masks the VLANs and trunks give put into the unit's chips.
// A refusal (a port left alone) leaves the chips as they were.
VlanMasks encodeVlanMasks(Image& chips, int chipCount, VlanRows& table, int maxVlans, const TrunkMembers& member);

// The rows the store takes after the masks: the automatic VLAN, which is
// for the masks only, cleared from the table. Returns the last row to store.
int dropAutomaticVlan(VlanRows& table, const VlanMasks& applied);

}  // namespace morvale
