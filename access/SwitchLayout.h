#pragma once
// The map of a switch chip's EEPROM and of the VLAN EEPROM: every offset,
// bit and range the utility and the simulated switch use, and small
// accessors over a chip's bank. Nothing else names an EEPROM offset.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "access/EepromBytes.h"

namespace morvale {

using PortMask = uint32_t;  // bit i = port i + 1

// The ports 1 to 8 x chips.
constexpr PortMask portsOfChips(int chips) { return chips >= 4 ? ~PortMask{0} : (PortMask{1} << (8 * chips)) - 1; }

namespace layout {

// --- The cable's status lines ----------------------------------------------

// The model code (status bits 4 and 3) names the number of switch chips:
// codes 0 and 1 one chip, 2 two, 3 three; two bits cannot name a fourth.
constexpr int chipsOfModel(uint8_t modelCode) { return (modelCode & 3) <= 1 ? 1 : (modelCode & 3); }

// --- A switch chip's EEPROM ---------------------------------------------
//
//   0x00..0x1F  switch-wide registers: aging control, load balancing, aging
//               time, and registers the utility copies without reading
//   0x20..0x2F  per-port register pairs
//   0x30..0x4F  forwarding masks
//   0x50..0x5F  further registers, the version byte, the checksum and the
//               static MAC end marker
//   0x60..0xFF  static MAC entries

inline constexpr EepromRange WholeEeprom{EepromAddress{0x00}, EepromAddress{0xFF}};
inline constexpr EepromRange HeadRegisters{EepromAddress{0x00}, EepromAddress{0x1F}};
inline constexpr EepromRange TailRegisters{EepromAddress{0x50}, EepromAddress{0x5F}};

// Switch-wide bytes hold the same value in every chip: the program keeps
// them in bank 0 and writes them from there to every chip.
inline constexpr EepromAddress AgingControl{0x00};
inline constexpr uint8_t AgingEnabledBit = 0x10;
inline constexpr EepromAddress LoadBalancing{0x01};
inline constexpr uint8_t BalanceByMacBit = 0x08;  // set: by MAC address; clear: by port
inline constexpr EepromAddress AgingTime{0x02};   // minutes x AgingCodePerMinute
inline constexpr uint8_t AgingCodePerMinute = 51;
inline constexpr uint8_t LongestAgingTime = 0xFF;  // five minutes

constexpr bool agingEnabled(const Bank& bank) { return (bank[AgingControl.offset] & AgingEnabledBit) != 0; }
constexpr void setAgingEnabled(Bank& bank, bool on) {
    uint8_t& byte = bank[AgingControl.offset];
    byte = on ? static_cast<uint8_t>(byte | AgingEnabledBit) : static_cast<uint8_t>(byte & ~AgingEnabledBit);
}
constexpr bool balancesByMac(const Bank& bank) { return (bank[LoadBalancing.offset] & BalanceByMacBit) != 0; }

// Per-port register pairs: local port k (0..7) of a chip, switch port
// 8 x chip + k + 1, owns the even byte 0x20 + 2k and the odd byte 0x21 + 2k.
inline constexpr EepromRange PortRegisters{EepromAddress{0x20}, EepromAddress{0x2F}};

// One bit of a port's register pair.
struct PortFlag {
    uint8_t oddByte;  // 0: the even byte, 1: the odd byte
    uint8_t bit;
};
inline constexpr PortFlag FlowControl{0, 0x01};
inline constexpr PortFlag TrunkMember{0, 0x02};
inline constexpr PortFlag Security{1, 0x40};
inline constexpr PortFlag FullDuplex{1, 0x01};

constexpr EepromAddress evenPortRegister(unsigned localPort) {
    return EepromAddress{static_cast<uint8_t>(PortRegisters.first.offset + 2 * localPort)};
}
constexpr EepromAddress oddPortRegister(unsigned localPort) {
    return EepromAddress{static_cast<uint8_t>(PortRegisters.first.offset + 2 * localPort + 1)};
}
constexpr EepromAddress portRegister(unsigned localPort, PortFlag flag) {
    return flag.oddByte ? oddPortRegister(localPort) : evenPortRegister(localPort);
}
constexpr bool portFlag(const Bank& bank, unsigned localPort, PortFlag flag) {
    return (bank[portRegister(localPort, flag).offset] & flag.bit) != 0;
}
constexpr void setPortFlag(Bank& bank, unsigned localPort, PortFlag flag, bool on) {
    uint8_t& byte = bank[portRegister(localPort, flag).offset];
    byte = on ? static_cast<uint8_t>(byte | flag.bit) : static_cast<uint8_t>(byte & ~flag.bit);
}

// Forwarding masks: local port k owns four bytes from 0x30 + 4k, the
// PortMask of the ports it may forward to, most significant byte first
// (0x30 + 4k holds ports 25 to 32, 0x33 + 4k ports 1 to 8).
inline constexpr EepromRange ForwardingMasks{EepromAddress{0x30}, EepromAddress{0x4F}};
inline constexpr int MaskBytes = 4;

constexpr EepromAddress forwardingMask(unsigned localPort) {
    return EepromAddress{static_cast<uint8_t>(ForwardingMasks.first.offset + MaskBytes * localPort)};
}
constexpr PortMask portMask(const Bank& bank, unsigned localPort) {
    const unsigned at = forwardingMask(localPort).offset;
    return (PortMask{bank[at]} << 24) | (PortMask{bank[at + 1]} << 16) | (PortMask{bank[at + 2]} << 8) |
           PortMask{bank[at + 3]};
}
constexpr void setPortMask(Bank& bank, unsigned localPort, PortMask mask) {
    const unsigned at = forwardingMask(localPort).offset;
    for (unsigned i = 0; i < MaskBytes; ++i) bank[at + i] = static_cast<uint8_t>(mask >> (24 - 8 * i));
}

// Not interpreted, but written back and verified with the per-port
// registers by the Port Configuration APPLY.
inline constexpr EepromAddress PortTrailer{0x55};

// The EEPROM format version: the high nibble names the format, bit 2 set
// is a version this utility must not change, bits 2 to 0 the hardware.
inline constexpr EepromAddress Version{0x5D};
constexpr bool knownFormat(uint8_t version) { return (version & 0xF0) == 0xA0; }
constexpr bool unsupportedVersion(uint8_t version) { return (version & 0x04) != 0; }
constexpr int hardwareVersion(uint8_t version) { return version & 0x07; }
// The hardware version as System Configuration names it.
constexpr const char* hardwareVersionName(uint8_t version) {
    constexpr const char* Names[8] = {"A1.0", "A2.0", "A3.0", "A4.0", "B1.0", "B2.0", "B3.0", "B4.0"};
    return Names[hardwareVersion(version)];
}

// The checksum makes the 8-bit sum of ChecksummedBytes and itself 0.
inline constexpr EepromAddress Checksum{0x5E};
inline constexpr EepromRange ChecksummedBytes{EepromAddress{0x00}, EepromAddress{0x5D}};
constexpr uint8_t checksumOf(const Bank& bank) {
    uint8_t sum = 0;
    for (EepromAddress a : ChecksummedBytes) sum = static_cast<uint8_t>(sum + bank[a.offset]);
    return static_cast<uint8_t>(-sum);
}

// The static MAC table: an end marker 0x5F + 8 x n for n entries (0 to 20)
// and the entries of 8 bytes from 0x60. Switch-wide, like the bytes above.
inline constexpr EepromAddress StaticMacEnd{0x5F};
inline constexpr EepromRange StaticMacTable{EepromAddress{0x60}, EepromAddress{0xFF}};
inline constexpr int StaticMacEntries = 20;
inline constexpr int StaticMacEntryBytes = 8;
// Byte 0 of an entry is the 0-based port; the refresh distrusts a larger one.
inline constexpr uint8_t LargestPortByte = 0x20;
// Byte 1, the destination: the port index, or TrunkDestination + the trunk
// group (port index / 4) when the port is a trunk member.
inline constexpr uint8_t TrunkDestination = 0x20;
constexpr uint8_t trunkDestination(int portIndex) { return static_cast<uint8_t>(TrunkDestination + portIndex / 4); }
constexpr bool pointsAtTrunk(uint8_t destination) { return (destination & TrunkDestination) != 0; }

struct MacEntry {
    uint8_t port = 0;
    uint8_t destination = 0;
    std::array<uint8_t, 6> mac{};  // first octet first
};

constexpr uint8_t staticMacEndMarker(int entries) {
    return static_cast<uint8_t>(StaticMacEnd.offset + StaticMacEntryBytes * entries);
}
// The entries a marker counts: none below 0x5F, at most 20.
constexpr int staticMacCount(uint8_t endMarker) {
    return endMarker < StaticMacEnd.offset ? 0 : (endMarker - StaticMacEnd.offset) / StaticMacEntryBytes;
}
// The table's length in bytes as the marker states it, taken modulo 256.
constexpr uint8_t staticMacTableLength(uint8_t endMarker) {
    return static_cast<uint8_t>(endMarker - StaticMacEnd.offset);
}
// The port and destination bytes of entry e. Entries beyond the table
// (a marker that cannot be right) wrap around the 256 bytes, as the bus's
// 8-bit word address does.
constexpr EepromAddress staticMacPort(int e) {
    return EepromAddress{static_cast<uint8_t>(StaticMacTable.first.offset + StaticMacEntryBytes * e)};
}
constexpr EepromAddress staticMacDestination(int e) {
    return EepromAddress{static_cast<uint8_t>(staticMacPort(e).offset + 1)};
}
constexpr MacEntry staticMacEntry(const Bank& bank, int e) {
    const unsigned at = staticMacPort(e).offset;
    MacEntry entry;
    entry.port = bank[at];
    entry.destination = bank[at + 1];
    for (unsigned k = 0; k < entry.mac.size(); ++k) entry.mac[k] = bank[at + 2 + k];
    return entry;
}
constexpr void setStaticMacEntry(Bank& bank, int e, const MacEntry& entry) {
    const unsigned at = staticMacPort(e).offset;
    bank[at] = entry.port;
    bank[at + 1] = entry.destination;
    for (unsigned k = 0; k < entry.mac.size(); ++k) bank[at + 2 + k] = entry.mac[k];
}

// Chip 0's byte the cable test writes and puts back (in a static MAC entry).
inline constexpr EepromAddress CableTestScratch{0xF8};

// --- The VLAN EEPROM ------------------------------------------------------
//
// On bus 3, when fitted: 16 entries of 4 bytes at 0x00..0x3F, entry v for
// VLAN v + 1, a PortMask least significant byte first; the first all-zero
// entry ends the list. 0xAA is the presence probe's test byte.

inline constexpr uint8_t VlanBus = 3;
inline constexpr EepromRange VlanEntries{EepromAddress{0x00}, EepromAddress{0x3F}};
inline constexpr int VlanEepromEntries = 16;
inline constexpr int VlanEntryBytes = 4;
inline constexpr EepromAddress VlanPresenceTest{0xAA};

// Byte k (0 to 3: ports 8k + 1 to 8k + 8) of entry v.
constexpr EepromAddress vlanEntryByte(unsigned v, unsigned k) {
    return EepromAddress{static_cast<uint8_t>(VlanEntries.first.offset + VlanEntryBytes * v + k)};
}
constexpr PortMask vlanEntry(const Bank& bank, unsigned v) {
    PortMask entry = 0;
    for (unsigned k = 0; k < VlanEntryBytes; ++k) entry |= PortMask{bank[vlanEntryByte(v, k).offset]} << (8 * k);
    return entry;
}

// --- The VLAN store, either store -------------------------------------------

// The store's entries in store order: at most 16 from the VLAN EEPROM, which
// end at the first empty one, and at most 32 from the VLAN file, where an
// empty line is an empty entry that keeps its place.
using VlanStoreEntries = std::array<PortMask, 32>;

// The entries a read of the VLAN EEPROM gives, from its contents.
constexpr VlanStoreEntries vlanEepromEntries(const Bank& bank) {
    VlanStoreEntries entries{};
    for (unsigned v = 0; v < VlanEepromEntries; ++v) {
        PortMask& entry = entries[v];
        entry = vlanEntry(bank, v);
        if (entry == 0) break;  // the first empty entry ends the list
    }
    return entries;
}

// The VLAN EEPROM's bytes from address 0 that hold `entries` (the first 16
// at most): entry v in the four bytes of entry v, as vlanEntry reads them.
// Nothing is added behind them; an empty entry among them is written as
// one, and ends the list a read gives.
inline std::vector<uint8_t> vlanEepromBytes(std::span<const PortMask> entries) {
    const std::size_t count = std::min<std::size_t>(entries.size(), VlanEepromEntries);
    std::vector<uint8_t> bytes(count * VlanEntryBytes);
    for (unsigned v = 0; v < count; ++v)
        for (unsigned k = 0; k < VlanEntryBytes; ++k)
            bytes[vlanEntryByte(v, k).offset - VlanEntries.first.offset] = static_cast<uint8_t>(entries[v] >> (8 * k));
    return bytes;
}

// Where the store is: the VLAN EEPROM when one answers on bus 3, otherwise
// the VLAN file.
enum class VlanStorePlace { VlanEeprom, VlanFile };

// The VLANs the entries define on a switch of `ports` ports, in order: the
// non-empty ones among the first `ports` entries, without the ports the
// model lacks. One VLAN of every port separates nothing and counts as none.
inline std::vector<PortMask> definedVlans(const VlanStoreEntries& entries, int ports) {
    const std::size_t considered = ports < 32 ? static_cast<std::size_t>(ports) : 32;
    const PortMask present = portsOfChips(ports / 8);
    std::vector<PortMask> vlans;
    for (std::size_t q = 0; q < considered; ++q)
        if (entries[q] != 0) vlans.push_back(entries[q] & present);
    if (vlans.size() == 1 && vlans[0] == present) vlans.clear();
    return vlans;
}

}  // namespace layout
}  // namespace morvale
