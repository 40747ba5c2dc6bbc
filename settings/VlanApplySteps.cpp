#include "settings/VlanApplySteps.h"

namespace morvale {

namespace {

using ShareRow = std::array<uint8_t, 32>;  // per port: 0 none, 1 shares a VLAN, m + 1 handed to position m

size_t count(int n) { return n > 0 ? static_cast<size_t>(n) : 0; }

// The ports that share a VLAN with group g's first trunk member; all 0 when
// the group has no member.
ShareRow shareRow(const VlanRows& table, size_t rows, size_t ports, const TrunkMembers& member, size_t g) {
    ShareRow share{};
    size_t m0 = 0;
    while (m0 < 4 && member[4 * g + m0] != 1) ++m0;
    if (m0 == 4) return share;
    for (size_t v = 0; v < rows; ++v) {
        if (table[v][4 * g + m0] != 1) continue;
        for (size_t j = 0; j < ports; ++j)
            if (table[v][j] == 1) share[j] = 1;
    }
    return share;
}

// Hands the sharing ports out in runs, lowest first, to the group's members
// in ascending order; the last `groupSize` ports stay with the member at
// position 0. Each sharing port then reaches exactly the member it was
// handed to.
void balanceByPort(ReachTable& reach, ShareRow& share, size_t ports, size_t g, const std::array<size_t, 4>& positions,
                   size_t groupSize, const std::array<size_t, 32>& sharing, int extra) {
    const size_t q = extra > 0 ? count(extra) / groupSize : 0, r = extra > 0 ? count(extra) % groupSize : 0;
    size_t at = 0;
    for (size_t mi = 0; mi < groupSize; ++mi)
        for (size_t n = 0; n < q; ++n) share[sharing[at++]] = static_cast<uint8_t>(positions[mi] + 1);
    for (size_t n = 0; n < r; ++n) share[sharing[at++]] = static_cast<uint8_t>(positions[groupSize - 1] + 1);
    for (size_t j = 0; j < ports; ++j)
        for (size_t mi = 0; mi < groupSize; ++mi) {
            const size_t m = positions[mi];
            reach[j][4 * g + m] = share[j] == m + 1 ? 1 : 0;
        }
}

// Every sharing port reaches all four ports of the group; the group's own
// ports reach none of them.
void balanceByMac(ReachTable& reach, const ShareRow& share, size_t ports, size_t g) {
    for (size_t j = 0; j < ports; ++j)
        for (size_t m = 0; m < 4; ++m) reach[j][4 * g + m] = share[j] == 1 ? 1 : 0;
    for (size_t x = 4 * g; x < 4 * g + 4; ++x)
        for (size_t m = 0; m < 4; ++m) reach[x][4 * g + m] = 0;
}

}  // namespace

int cleanVlanList(VlanRows& table, int maxVlans, int ports, const TrunkMembers& member) {
    const size_t rows = count(maxVlans), n = count(ports);
    std::array<int, 32> size{};
    std::array<PortMask, 32> vlanMask{};
    for (size_t v = 0; v < rows; ++v) {
        for (size_t i = 0; i < n; ++i)
            if (member[i] == 0 && table[v][i] == 1) ++size[v];
        for (size_t g = 0; g < n / 4; ++g)
            if (member[4 * g] == 1 && table[v][4 * g] == 1) ++size[v];
        if (size[v] < 2) table[v].fill(0);
        for (size_t i = 0; i < n; ++i)
            if (table[v][i] == 1) vlanMask[v] |= PortMask{1} << i;
    }
    for (size_t v = 0; v < rows; ++v) {
        if (vlanMask[v] == 0) continue;
        for (size_t w = v + 1; w < rows; ++w) {
            if (vlanMask[w] != vlanMask[v]) continue;
            vlanMask[w] = 0;
            table[w].fill(0);
        }
    }
    size_t k = 0;
    for (size_t v = 0; v < rows; ++v) {
        if (vlanMask[v] == 0) continue;
        if (k != v) table[k] = table[v];
        ++k;
    }
    for (size_t v = k; v < rows; ++v) table[v].fill(0);
    return static_cast<int>(k);
}

AutomaticVlan addAutomaticVlan(VlanRows& table, int lastVlan, int ports) {
    const size_t vlans = count(lastVlan + 1);
    auto& row = table[vlans];
    row.fill(0);
    AutomaticVlan automatic;
    for (size_t i = 0; i < count(ports); ++i) {
        bool inVlan = false;
        for (size_t v = 0; v < vlans; ++v) inVlan = inVlan || table[v][i] == 1;
        if (inVlan) continue;
        row[i] = 1;
        ++automatic.ports;
        automatic.lastPort = static_cast<int>(i);
    }
    if (automatic.refused()) row.fill(0);
    return automatic;
}

ReachTable buildReachTable(const VlanRows& table, int lastVlan, int ports) {
    ReachTable reach{};
    const size_t n = count(ports);
    for (size_t v = 0; v < count(lastVlan + 1); ++v)
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                if (table[v][i] == 1 && table[v][j] == 1) reach[i][j] = 1;
    return reach;
}

void adjustForTrunks(ReachTable& reach, const VlanRows& table, int lastVlan, int ports, const TrunkMembers& member,
                     bool byMac) {
    const size_t n = count(ports);
    for (size_t g = 0; g < n / 4; ++g) {
        ShareRow share = shareRow(table, count(lastVlan + 1), n, member, g);
        std::array<size_t, 32> sharing{};  // the ports sharing a VLAN, ascending
        size_t shared = 0;
        for (size_t j = 0; j < n; ++j)
            if (share[j] == 1) sharing[shared++] = j;
        std::array<size_t, 4> positions{};  // the positions of the group's members, ascending
        size_t groupSize = 0;
        for (size_t m = 0; m < 4; ++m)
            if (member[4 * g + m] == 1) positions[groupSize++] = m;
        // A VLAN list that splits a trunk (some members in a VLAN, others
        // not) leaves fewer sharing ports than members: extra is then
        // negative, and the group is still balanced, with nothing to hand
        // out, so that no port reaches a member it should not.
        const int extra = static_cast<int>(shared) - static_cast<int>(groupSize);
        if (extra == 0) continue;  // also a group without members
        if (byMac)
            balanceByMac(reach, share, n, g);
        else
            balanceByPort(reach, share, n, g, positions, groupSize, sharing, extra);
    }
    for (size_t i = 0; i < n; ++i) reach[i][i] = 0;
}

std::array<PortMask, 32> masksFromReach(const ReachTable& reach, int ports) {
    std::array<PortMask, 32> masks{};
    const size_t n = count(ports);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j)
            if (reach[i][j] == 1) masks[i] |= PortMask{1} << j;
        masks[i] &= ~(PortMask{1} << i);
    }
    return masks;
}

}  // namespace morvale
