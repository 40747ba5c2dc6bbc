#include "settings/vlan/VlanApplySteps.h"

namespace morvale {

namespace {

using ShareRow = std::array<uint8_t, 32>;  // per port: 0 none, 1 shares a VLAN, m + 1 handed to position m

// The ports that share a VLAN with group g's first trunk member; all 0 when
// the group has no member.
ShareRow shareRow(const VlanRows& table, int lastVlan, int ports, const TrunkMembers& member, int g) {
    ShareRow share{};
    int m0 = -1;
    for (int m = 0; m < 4 && m0 < 0; ++m)
        if (member[4 * g + m] == 1) m0 = m;
    if (m0 < 0) return share;
    for (int v = 0; v <= lastVlan; ++v) {
        if (table[v][4 * g + m0] != 1) continue;
        for (int j = 0; j < ports; ++j)
            if (table[v][j] == 1) share[j] = 1;
    }
    return share;
}

// Hands the sharing ports out in runs, lowest first, to the group's members
// in ascending order; the last `groupSize` ports stay with the member at
// position 0. Each sharing port then reaches exactly the member it was
// handed to.
void balanceByPort(ReachTable& reach, ShareRow& share, int ports, int g, const std::array<int, 4>& positions,
                   int groupSize, const std::array<int, 32>& sharing, int extra) {
    const int q = extra > 0 ? extra / groupSize : 0, r = extra > 0 ? extra % groupSize : 0;
    int at = 0;
    for (int mi = 0; mi < groupSize; ++mi)
        for (int n = 0; n < q; ++n) share[sharing[at++]] = static_cast<uint8_t>(positions[mi] + 1);
    for (int n = 0; n < r; ++n) share[sharing[at++]] = static_cast<uint8_t>(positions[groupSize - 1] + 1);
    for (int j = 0; j < ports; ++j)
        for (int mi = 0; mi < groupSize; ++mi) {
            const int m = positions[mi];
            reach[j][4 * g + m] = share[j] == m + 1 ? 1 : 0;
        }
}

// Every sharing port reaches all four ports of the group; the group's own
// ports reach none of them.
void balanceByMac(ReachTable& reach, const ShareRow& share, int ports, int g) {
    for (int j = 0; j < ports; ++j)
        for (int m = 0; m < 4; ++m) reach[j][4 * g + m] = share[j] == 1 ? 1 : 0;
    for (int x = 4 * g; x < 4 * g + 4; ++x)
        for (int m = 0; m < 4; ++m) reach[x][4 * g + m] = 0;
}

}  // namespace

int cleanVlanList(VlanRows& table, int maxVlans, int ports, const TrunkMembers& member) {
    std::array<int, 32> size{};
    std::array<PortMask, 32> vlanMask{};
    for (int v = 0; v < maxVlans; ++v) {
        for (int i = 0; i < ports; ++i)
            if (member[i] == 0 && table[v][i] == 1) ++size[v];
        for (int g = 0; g < ports / 4; ++g)
            if (member[4 * g] == 1 && table[v][4 * g] == 1) ++size[v];
        if (size[v] < 2) table[v].fill(0);
        for (int i = 0; i < ports; ++i)
            if (table[v][i] == 1) vlanMask[v] |= PortMask{1} << i;
    }
    for (int v = 0; v < maxVlans; ++v) {
        if (vlanMask[v] == 0) continue;
        for (int w = v + 1; w < maxVlans; ++w) {
            if (vlanMask[w] != vlanMask[v]) continue;
            vlanMask[w] = 0;
            table[w].fill(0);
        }
    }
    int k = 0;
    for (int v = 0; v < maxVlans; ++v) {
        if (vlanMask[v] == 0) continue;
        if (k != v) table[k] = table[v];
        ++k;
    }
    for (int v = k; v < maxVlans; ++v) table[v].fill(0);
    return k;
}

AutomaticVlan addAutomaticVlan(VlanRows& table, int lastVlan, int ports) {
    auto& row = table[lastVlan + 1];
    row.fill(0);
    AutomaticVlan automatic;
    for (int i = 0; i < ports; ++i) {
        bool inVlan = false;
        for (int v = 0; v <= lastVlan; ++v) inVlan = inVlan || table[v][i] == 1;
        if (inVlan) continue;
        row[i] = 1;
        ++automatic.ports;
        automatic.lastPort = i;
    }
    if (automatic.refused()) row.fill(0);
    return automatic;
}

ReachTable buildReachTable(const VlanRows& table, int lastVlan, int ports) {
    ReachTable reach{};
    for (int v = 0; v <= lastVlan; ++v)
        for (int i = 0; i < ports; ++i)
            for (int j = 0; j < ports; ++j)
                if (table[v][i] == 1 && table[v][j] == 1) reach[i][j] = 1;
    return reach;
}

void adjustForTrunks(ReachTable& reach, const VlanRows& table, int lastVlan, int ports, const TrunkMembers& member,
                     bool byMac) {
    for (int g = 0; g < ports / 4; ++g) {
        ShareRow share = shareRow(table, lastVlan, ports, member, g);
        std::array<int, 32> sharing{};  // the ports sharing a VLAN, ascending
        int shared = 0;
        for (int j = 0; j < ports; ++j)
            if (share[j] == 1) sharing[shared++] = j;
        std::array<int, 4> positions{};  // the positions of the group's members, ascending
        int groupSize = 0;
        for (int m = 0; m < 4; ++m)
            if (member[4 * g + m] == 1) positions[groupSize++] = m;
        // A VLAN list that splits a trunk (some members in a VLAN, others
        // not) leaves fewer sharing ports than members: extra is then
        // negative, and the group is still balanced, with nothing to hand
        // out, so that no port reaches a member it should not.
        const int extra = shared - groupSize;
        if (extra == 0) continue;  // also a group without members
        if (byMac)
            balanceByMac(reach, share, ports, g);
        else
            balanceByPort(reach, share, ports, g, positions, groupSize, sharing, extra);
    }
    for (int i = 0; i < ports; ++i) reach[i][i] = 0;
}

std::array<PortMask, 32> masksFromReach(const ReachTable& reach, int ports) {
    std::array<PortMask, 32> masks{};
    for (int i = 0; i < ports; ++i) {
        for (int j = 0; j < ports; ++j)
            if (reach[i][j] == 1) masks[i] |= PortMask{1} << j;
        masks[i] &= ~(PortMask{1} << i);
    }
    return masks;
}

}  // namespace morvale
