#pragma once
// The backup file: a switch's configuration as text of the program's own.
//
//   morvale-backup 1
//   model-code 3
//   chips 3
//   versions a1 a1 a1
//   bus 0
//   00: 18 08 ff 30 00 00 00 00 00 00 00 00 00 00 00 00
//   ...                                    (16 rows a bus, 00: to f0:)
//   bus 1
//   ...
//   vlan-store eeprom                      (or: file)
//   vlans 2
//   vlan 1: 11000000000000000000000000000000
//   vlan 2: 00111100000000000000000000000000
//   checksum crc32 0c2f6a1e
//
// Written exactly like this: lowercase hex, one space between words, LF
// line ends (CR LF reads too). The checksum is the CRC-32 of every line
// before it, each with its LF. docs/backup-format.md describes each line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/SwitchLayout.h"
#include "access/VlanFile.h"

namespace morvale {

inline constexpr std::string_view BackupFormatName = "morvale-backup";
inline constexpr int BackupFormatVersion = 1;
// The most VLAN entries a store holds: the VLAN file's; the VLAN EEPROM has 16.
inline constexpr size_t MostVlanEntries = VlanFileEntries;

// What a backup holds: every chip's EEPROM as the probe read it and the
// VLAN store's entries.
struct SwitchBackup {
    uint8_t modelCode = 0;
    uint8_t lastChip = 0;  // follows from the model code
    Image banks{};         // banks 0 .. lastChip; the others stay zero
    layout::VlanStorePlace vlanPlace = layout::VlanStorePlace::VlanFile;
    // The store's entries in store order, an empty one (a blank line of the
    // VLAN file) in its place, none after the last non-empty one.
    std::vector<PortMask> vlans;

    bool operator==(const SwitchBackup&) const = default;
};

std::string formatBackup(const SwitchBackup& backup);

struct BackupProblem {
    size_t line = 0;
    std::string problem;
};

// Reads a backup's text; anything but a whole, unchanged backup is refused
// with the line at fault and the problem (a changed byte shows only in the
// checksum line).
std::optional<SwitchBackup> parseBackup(std::string_view text, BackupProblem& problem);

// A byte as the backup and the commands' messages write it: two lowercase
// hex digits.
std::string hexByte(uint8_t byte);

// The CRC-32 of zip and Ethernet (reflected polynomial 0xEDB88320).
uint32_t crc32(std::string_view bytes);

// An entry as a vlan line shows it: 32 characters, the i-th "1" when port i
// is a member and "0" when not.
std::string vlanPorts(PortMask entry);

// The store's entries as a backup keeps them: those after the last
// non-empty one dropped.
std::vector<PortMask> storedVlans(const layout::VlanStoreEntries& entries);

}  // namespace morvale
