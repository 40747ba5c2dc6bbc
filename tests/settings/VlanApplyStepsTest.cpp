// The steps of the VLAN apply on plain data: the rows as the store's
// entries, cleaning the list, the automatic VLAN, and the masks the reach
// table gives with and without trunks.
#include <gtest/gtest.h>

#include "rig/SwitchSetup.h"
#include "settings/VlanApplySteps.h"

namespace morvale::testing {
namespace {

VlanRows rowsOf(const std::vector<PortMask>& vlans) {
    VlanRows rows{};
    for (size_t v = 0; v < vlans.size(); ++v)
        for (int i = 0; i < 32; ++i) rows[v][static_cast<size_t>(i)] = (vlans[v] >> i) & 1u;
    return rows;
}

TrunkMembers trunksOf(std::initializer_list<int> groups) {
    TrunkMembers member{};
    for (int g : groups)
        for (int p = 4 * g; p < 4 * g + 4; ++p) member[static_cast<size_t>(p)] = 1;
    return member;
}

// The rows go to the store as entries: a port's bit only where its cell is
// exactly 1, and only the rows counted.
TEST(VlanRows, EntriesAreTheRowsCounted) {
    VlanRows rows{};
    rows[0][0] = rows[0][23] = 1;                // ports 1, 24
    rows[1][8] = rows[1][9] = rows[1][31] = 1;   // ports 9, 10, 32
    rows[2][7] = 1;                              // port 8
    rows[2][6] = 2;                              // not exactly 1: no bit
    rows[3][0] = 1;                              // behind the rows counted
    EXPECT_EQ(entriesOf(rows, 3), (std::vector<PortMask>{portSet({1, 24}), portSet({9, 10, 32}), portSet({8})}));
    EXPECT_EQ(entriesOf(rows, 1), std::vector<PortMask>{portSet({1, 24})});
    EXPECT_EQ(entriesOf(VlanRows{}, 1), std::vector<PortMask>{0}) << "an empty row is an empty entry";
    EXPECT_TRUE(entriesOf(rows, 0).empty());
}

TEST(VlanApplySteps, CleaningDropsNarrowAndDuplicateVlansAndClosesUp) {
    const struct {
        const char* name;
        TrunkMembers member;
        std::vector<PortMask> before;
        std::vector<PortMask> after;
    } cases[] = {
        {"a single-port VLAN goes", {}, {portSet({3}), portSet({1, 2})}, {portSet({1, 2})}},
        {"duplicates stored once, the gap closed", {},
         {portSet({1, 2}), 0, portSet({3, 4}), portSet({1, 2})}, {portSet({1, 2}), portSet({3, 4})}},
        {"a VLAN of one trunk group is one member", trunksOf({0}), {portRange(1, 4)}, {}},
        {"a trunk group and one port are two members", trunksOf({0}), {portRange(1, 5)}, {portRange(1, 5)}},
        {"a trunk counts through its group's first port", trunksOf({0}), {portSet({2, 3, 5})}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VlanRows table = rowsOf(c.before);
        EXPECT_EQ(cleanVlanList(table, 8, 8, c.member), static_cast<int>(c.after.size()));
        EXPECT_EQ(table, rowsOf(c.after));
    }
}

TEST(VlanApplySteps, PortsInNoVlanFormTheAutomaticVlanUnlessOneIsLeftAlone) {
    const struct {
        const char* name;
        std::vector<PortMask> vlans;  // cleaned; no VLAN leaves row 0 empty
        PortMask automatic;           // the row after the last VLAN afterwards
        int ports;                    // ports in no VLAN
        int lastPort;                 // the highest of them, counted from 0
    } cases[] = {
        {"no VLAN: every port", {}, portRange(1, 8), 8, 7},
        {"a VLAN of ports 1 and 2", {portSet({1, 2})}, portRange(3, 8), 6, 7},
        {"port 8 left alone", {portRange(1, 4), portRange(5, 7)}, 0, 1, 7},
        {"every port in a VLAN", {portRange(1, 5), portRange(5, 8)}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VlanRows table = rowsOf(c.vlans);
        const int lastVlan = c.vlans.empty() ? 0 : static_cast<int>(c.vlans.size()) - 1;
        const AutomaticVlan automatic = addAutomaticVlan(table, lastVlan, 8);
        EXPECT_EQ(automatic.ports, c.ports);
        EXPECT_EQ(automatic.lastPort, c.lastPort);
        EXPECT_EQ(automatic.added(), c.ports >= 2);
        EXPECT_EQ(automatic.refused(), c.ports == 1);
        std::vector<PortMask> expected = c.vlans.empty() ? std::vector<PortMask>{0} : c.vlans;
        expected.push_back(c.automatic);
        EXPECT_EQ(table, rowsOf(expected));
    }
}

TEST(VlanApplySteps, TheReachTableGivesEachPortItsMask) {
    struct Case {
        const char* name;
        int ports;
        TrunkMembers member;
        bool byMac;
        std::vector<PortMask> vlans;  // the automatic VLAN included
        std::vector<PortMask> masks;  // by port from port 1
    };
    auto except = [](PortMask set, int port) { return set & ~portSet({port}); };
    std::vector<Case> cases = {
        {"a VLAN of ports 1 and 2", 8, {}, false, {portSet({1, 2}), portRange(3, 8)},
         {0x02, 0x01, 0xF8, 0xF4, 0xEC, 0xDC, 0xBC, 0x7C}},
        {"overlapping VLANs {1,2,3} and {3,4,5}", 8, {}, false,
         {portSet({1, 2, 3}), portSet({3, 4, 5}), portRange(6, 8)},
         {portSet({2, 3}), portSet({1, 3}), portSet({1, 2, 4, 5}), portSet({3, 5}), portSet({3, 4}), portSet({7, 8}),
          portSet({6, 8}), portSet({6, 7})}},
    };
    // 16 ports, trunk 1 to 4, one VLAN of ports 1 to 10: by port, S is ports
    // 1 to 10, extra 6, q 1, r 2; ports 1 to 4 go to themselves, 5 and 6 to
    // port 4, 7 to 10 stay with port 1. By MAC address, 5 to 10 reach all four.
    Case byPort{"16 ports, trunk 1-4 by port", 16, trunksOf({0}), false, {portRange(1, 10), portRange(11, 16)}, {}};
    Case byMac{"16 ports, trunk 1-4 by MAC address", 16, trunksOf({0}), true, byPort.vlans, {}};
    for (int p = 1; p <= 16; ++p) {
        PortMask port = p <= 4 ? portRange(5, 10) : p <= 6 ? except(portSet({4}) | portRange(5, 10), p)
                                   : p <= 10 ? except(portSet({1}) | portRange(5, 10), p)
                                             : except(portRange(11, 16), p);
        PortMask mac = p <= 4 ? portRange(5, 10) : p <= 10 ? except(portRange(1, 10), p) : except(portRange(11, 16), p);
        byPort.masks.push_back(port);
        byMac.masks.push_back(mac);
    }
    cases.push_back(byPort);
    cases.push_back(byMac);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VlanRows table = rowsOf(c.vlans);
        const int lastVlan = static_cast<int>(c.vlans.size()) - 1;
        ReachTable reach = buildReachTable(table, lastVlan, c.ports);
        bool trunks = false;
        for (uint8_t m : c.member) trunks = trunks || m == 1;
        if (trunks) adjustForTrunks(reach, table, lastVlan, c.ports, c.member, c.byMac);
        const auto masks = masksFromReach(reach, c.ports);
        for (int p = 1; p <= c.ports; ++p)
            EXPECT_EQ(masks[static_cast<size_t>(p - 1)], c.masks[static_cast<size_t>(p - 1)]) << "port " << p;
    }
}

}  // namespace
}  // namespace morvale::testing
