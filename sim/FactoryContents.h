#pragma once
#include <array>
#include <cstdint>

namespace morvale {

// The EEPROM contents of a switch chip as the factory ships it, written from
// the switch's description of its factory defaults. The simulator keeps its
// own copy instead of using the program's built-in defaults, so that a wrong
// built-in default shows up against the simulated switch.
std::array<uint8_t, 256> factoryDefaults();

// What a chip of a unit with `chips` switch chips holds when new: the
// factory defaults with the forwarding-mask bytes of the ports the unit lacks
// cleared (the first 4 - chips bytes of each mask) and a checksum that verifies.
std::array<uint8_t, 256> factoryChip(int chips);

}  // namespace morvale
