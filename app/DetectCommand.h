#pragma once
#include <cstdint>
#include <ostream>

#include "app/Morvale.h"

namespace morvale {

// morvale --detect: for each base of the detection order, and the requested
// one, a line on `out` with the device serving it, whether it could be
// opened and claimed (and why not), the cable test's result and, for a
// switch that answers, its model code, chips and versions; then the base
// start-up would work on. A switch found is released with the one-second
// reset pulse as soon as it has been read, every other port tested gets its
// reset line back as it was; no EEPROM byte changes but the cable test's
// scratch byte, which is put back. Returns 0 when a switch that start-up
// accepts answers, else 1 with one line on `errors`.
int detectPorts(Morvale& app, uint16_t requestedBase, std::ostream& out, std::ostream& errors);

}  // namespace morvale
