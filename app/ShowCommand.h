#pragma once
#include <cstdint>
#include <ostream>

#include "app/Morvale.h"

namespace morvale {

enum class ShowFormat { Text, Json };

// morvale --show: probes the switch as start-up does, reads the Full Duplex
// sense and the VLAN store, releases the switch with the one-second reset
// pulse and prints its configuration to `out`. A failure is told on `errors`
// (the probe's own messages, or one line). Returns the exit status.
int showConfiguration(Morvale& app, uint16_t requestedBase, ShowFormat format, std::ostream& out, std::ostream& errors);

}  // namespace morvale
