#pragma once
// The steps from the VLAN table to the ports' forwarding masks, each over
// plain data: rows of membership flags, the trunk flags, a reach table.
#include <array>
#include <cstdint>

#include "access/SwitchLayout.h"
#include "settings/TrunkFlags.h"
#include "settings/VlanRows.h"

namespace morvale {

using ReachTable = std::array<std::array<uint8_t, 32>, 32>;  // [from port][to port]: 1 = may forward

// Rows 0 to maxVlans - 1 put into their normal form: a row that connects
// fewer than two members is cleared (a trunk counts once, through its
// group's first port), of rows with the same members the lowest-numbered
// one stays, and the rows left close up from row 0. Returns how many are left.
int cleanVlanList(VlanRows& table, int maxVlans, int ports, const TrunkMembers& member);

// The ports that none of rows 0 to lastVlan holds, gathered in row
// lastVlan + 1 as the automatic VLAN. A single such port would reach no
// other: the row is then left empty and the apply is to be refused.
struct AutomaticVlan {
    int ports = 0;     // ports in no VLAN
    int lastPort = 0;  // index of the highest of them
    bool added() const { return ports >= 2; }
    bool refused() const { return ports == 1; }
};
AutomaticVlan addAutomaticVlan(VlanRows& table, int lastVlan, int ports);

// Every two members of one of rows 0 to lastVlan reach each other (each
// port reaches itself too).
ReachTable buildReachTable(const VlanRows& table, int lastVlan, int ports);

// With trunks: a port that shares a VLAN with a trunk reaches one member of
// it, handed out in runs over the sharing ports (by port), or every member
// (by MAC address); the ports of a trunk group never reach one another, and
// no port reaches itself.
void adjustForTrunks(ReachTable& reach, const VlanRows& table, int lastVlan, int ports, const TrunkMembers& member,
                     bool byMac);

// Each port's forwarding mask: the ports it reaches, itself left out.
std::array<PortMask, 32> masksFromReach(const ReachTable& reach, int ports);

}  // namespace morvale
