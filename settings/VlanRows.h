#pragma once
// The VLAN Mapping screen's table: a row of membership flags per VLAN, and
// the store's entries it is made of and goes back to.
#include <array>
#include <cstdint>
#include <vector>

#include "access/SwitchLayout.h"

namespace morvale {

using VlanRows = std::array<std::array<uint8_t, 32>, 32>;  // [VLAN row][port index] = 0 or 1

// The entries rows 0 to count - 1 define: a port's bit is set where its
// cell is exactly 1.
inline std::vector<PortMask> entriesOf(const VlanRows& rows, size_t count) {
    std::vector<PortMask> entries(count, 0);
    for (size_t v = 0; v < count && v < rows.size(); ++v)
        for (size_t i = 0; i < rows[v].size(); ++i)
            if (rows[v][i] == 1) entries[v] |= PortMask{1} << i;
    return entries;
}

}  // namespace morvale
