#pragma once
// The VLAN file, the VLAN store of a cable without a VLAN EEPROM: one line
// a VLAN, 32 characters "0" or "1" (character i stands for port i),
// written with CR LF line ends.
#include <span>
#include <string>
#include <string_view>

#include "access/SwitchLayout.h"

namespace morvale {

constexpr const char* VlanFileName = "morvale.dos";
constexpr int VlanFileEntries = 32;     // entries the file holds at most
constexpr int VlanFileLineDigits = 32;  // characters of a written line

// The entries a VLAN file's text stands for, in file order (at most 32):
// CR LF or a lone LF ends a line and counts as one character, a line longer
// than 255 characters is taken in pieces of 255, "//" starts a comment, a
// line longer than 32 characters plus its end is ignored, and every "1"
// among the first 32 characters sets its port. Returns the number of entries.
int parseVlanFile(std::string_view text, layout::VlanStoreEntries& entries);

// The text of a VLAN file that holds `entries` (the first 32 at most), in
// order: a line of 32 digits each, CR LF after every line; no entries give
// an empty file.
std::string vlanFileText(std::span<const PortMask> entries);

}  // namespace morvale
