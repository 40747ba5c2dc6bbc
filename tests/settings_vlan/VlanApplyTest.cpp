// The VLAN apply: cleaning the list, the automatic VLAN and its refusal, the
// forwarding masks with and without trunks, the write with read-back, and
// the store rewrite with the reload.
#include <optional>

#include "rig/VlanScreen.h"
#include "rig/WatchedRig.h"

namespace morvale::testing {
namespace {

const std::vector<std::string> Ok = {"Applying.......", "OK !"};

// Expected masks: for each port, the set it may forward to.
struct ExpectedMasks {
    std::vector<PortMask> byPort;  // index 0 = port 1
    explicit ExpectedMasks(int ports) : byPort(static_cast<size_t>(ports), 0) {}
    // Each port of `group` reaches the others of `group`.
    ExpectedMasks& mutual(PortMask group) {
        for (size_t i = 0; i < byPort.size(); ++i)
            if ((group >> i) & 1) byPort[i] |= group & ~(PortMask{1} << i);
        return *this;
    }
    ExpectedMasks& port(int p, PortMask mask) {
        byPort[static_cast<size_t>(p - 1)] = mask;
        return *this;
    }
    ExpectedMasks& ports(int first, int last, PortMask mask) {
        for (int p = first; p <= last; ++p) byPort[static_cast<size_t>(p - 1)] = mask & ~(PortMask{1} << (p - 1));
        return *this;
    }
};

struct ApplyCase {
    const char* name;
    SwitchSetup sw;
    std::vector<PortMask> stored;              // the store before the screen opens
    std::vector<std::vector<int>> toggles;     // per VLAN from VLAN 1: cells toggled, NEXT between
    std::optional<std::vector<PortMask>> masks;  // none: the switch keeps its masks
    std::vector<PortMask> storeAfter;          // the entries stored afterwards
    std::vector<std::string> messages;
    PortMask shownAfter;                       // VLAN 1 on the screen afterwards (or the VLAN left on)
};

std::string applyKeys(int ports, const std::vector<std::vector<int>>& toggles) {
    VlanKeys keys(ports);
    for (size_t v = 0; v < toggles.size(); ++v) {
        if (v > 0) keys.next();
        keys.toggle(toggles[v]);
    }
    return keys.apply().keys();
}

std::vector<ApplyCase> applyCases() {
    const PortMask all8 = portRange(1, 8);
    std::vector<ApplyCase> cases;

    cases.push_back({"no VLAN: every port in the automatic VLAN", vlanSwitch(8), {}, {},
                     ExpectedMasks(8).mutual(all8).byPort, {0}, Ok, 0});
    cases.push_back({"one VLAN of ports 1 and 2", vlanSwitch(8), {}, {{1, 2}},
                     std::vector<PortMask>{0x02, 0x01, 0xF8, 0xF4, 0xEC, 0xDC, 0xBC, 0x7C}, {portSet({1, 2})}, Ok,
                     portSet({1, 2})});
    cases.push_back({"one VLAN of ports 1 and 2 in the VLAN EEPROM", vlanSwitch(8).vlanEeprom(true), {}, {{1, 2}},
                     std::vector<PortMask>{0x02, 0x01, 0xF8, 0xF4, 0xEC, 0xDC, 0xBC, 0x7C}, {portSet({1, 2})}, Ok,
                     portSet({1, 2})});
    cases.push_back({"overlapping VLANs {1,2,3} and {3,4,5}", vlanSwitch(8), {}, {{1, 2, 3}, {3, 4, 5}},
                     ExpectedMasks(8)
                         .port(1, portSet({2, 3}))
                         .port(2, portSet({1, 3}))
                         .port(3, portSet({1, 2, 4, 5}))
                         .port(4, portSet({3, 5}))
                         .port(5, portSet({3, 4}))
                         .mutual(portSet({6, 7, 8}))
                         .byPort,
                     {portSet({1, 2, 3}), portSet({3, 4, 5})}, Ok, portSet({1, 2, 3})});
    cases.push_back({"port 8 left alone: refused", vlanSwitch(8), {}, {{1, 2, 3, 4}, {5, 6, 7}}, std::nullopt, {},
                     {"Error: VLAN 3 will only contain one port (8) !"}, portSet({5, 6, 7})});
    cases.push_back({"a single-port VLAN is dropped silently", vlanSwitch(8), {}, {{3}, {1, 2}},
                     std::vector<PortMask>{0x02, 0x01, 0xF8, 0xF4, 0xEC, 0xDC, 0xBC, 0x7C}, {portSet({1, 2})}, Ok,
                     portSet({1, 2})});
    cases.push_back({"a dropped single-port VLAN leaves its port alone: refused", vlanSwitch(8), {},
                     {{1}, {2, 3, 4, 5, 6, 7, 8}}, std::nullopt, {},
                     {"Error: VLAN 2 will only contain one port (1) !"}, portRange(2, 8)});
    cases.push_back({"duplicates stored once, the gap closed", vlanSwitch(8), {}, {{1, 2}, {}, {3, 4}, {1, 2}},
                     ExpectedMasks(8)
                         .mutual(portSet({1, 2}))
                         .mutual(portSet({3, 4}))
                         .mutual(portRange(5, 8))
                         .byPort,
                     {portSet({1, 2}), portSet({3, 4})}, Ok, portSet({1, 2})});
    cases.push_back({"a VLAN of every port is stored and reloads as none", vlanSwitch(8), {},
                     {{1, 2, 3, 4, 5, 6, 7, 8}}, ExpectedMasks(8).mutual(all8).byPort, {all8}, Ok, 0});
    cases.push_back({"a VLAN of one trunk group counts one member", vlanSwitch(8).trunks({0}), {}, {{1}},
                     ExpectedMasks(8).ports(1, 4, portRange(5, 8)).ports(5, 8, portSet({1}) | portRange(5, 8)).byPort,
                     {0}, Ok, 0});
    cases.push_back({"16 ports, trunk 1-4 by port, VLAN 1-10", vlanSwitch(16).trunks({0}), {},
                     {{1, 5, 6, 7, 8, 9, 10}},
                     ExpectedMasks(16)
                         .ports(1, 4, portRange(5, 10))
                         .ports(5, 6, portSet({4}) | portRange(5, 10))
                         .ports(7, 10, portSet({1}) | portRange(5, 10))
                         .mutual(portRange(11, 16))
                         .byPort,
                     {portRange(1, 10)}, Ok, portRange(1, 10)});
    cases.push_back({"16 ports, trunk 1-4 by MAC address, VLAN 1-10", vlanSwitch(16).trunks({0}).balanceByMac(), {},
                     {{1, 5, 6, 7, 8, 9, 10}},
                     ExpectedMasks(16)
                         .ports(1, 4, portRange(5, 10))
                         .ports(5, 10, portRange(1, 10))
                         .mutual(portRange(11, 16))
                         .byPort,
                     {portRange(1, 10)}, Ok, portRange(1, 10)});
    cases.push_back({"16 ports, trunks 1-4 and 9-12 by MAC address", vlanSwitch(16).trunks({0, 2}).balanceByMac(), {},
                     {{1, 13}},
                     ExpectedMasks(16)
                         .ports(1, 4, portRange(9, 13))
                         .ports(9, 12, portRange(1, 4) | portSet({13}))
                         .port(13, portRange(1, 4) | portRange(9, 12))
                         .mutual(portRange(5, 8) | portRange(14, 16))
                         .byPort,
                     {portRange(1, 4) | portRange(9, 13)}, Ok, portRange(1, 4) | portRange(9, 13)});

    // A stored list that splits a trunk: the VLANs of the trunk's first member
    // hold fewer ports than the trunk has members. By port, every sharing port
    // reaches the member at position 0 and no port reaches the others; by
    // MAC address, the sharing ports reach all four and the group's own ports
    // none of them. A group whose sharing ports match its members exactly is
    // left alone. Masks as the EEPROM holds them, most significant byte first.
    const std::vector<PortMask> oneMember = {portSet({1, 5, 6})};  // trunk 1-4
    cases.push_back({"8 ports by port: one trunk member in a VLAN", vlanSwitch(8).trunks({0}), oneMember, {},
                     std::vector<PortMask>{0x30, 0xC0, 0xC0, 0xC0, 0x21, 0x11, 0x80, 0x40}, oneMember, Ok,
                     oneMember[0]});
    cases.push_back({"8 ports by MAC: one trunk member in a VLAN", vlanSwitch(8).trunks({0}).balanceByMac(), oneMember,
                     {}, std::vector<PortMask>{0x30, 0xC0, 0xC0, 0xC0, 0x2F, 0x1F, 0x80, 0x40}, oneMember, Ok,
                     oneMember[0]});
    const std::vector<PortMask> twoMembers = {portSet({1, 2, 9}), portSet({3, 4, 5, 6})};  // trunk 1-4
    const std::vector<PortMask> twoByPort = {
        0x0100, 0x0101, 0x0030, 0x0030, 0x0020, 0x0010, 0xFE80, 0xFE40,  // ports 1 to 8
        0x0001, 0xFCC0, 0xFAC0, 0xF6C0, 0xEEC0, 0xDEC0, 0xBEC0, 0x7EC0,  // ports 9 to 16
    };
    std::vector<PortMask> twoByMac = twoByPort;
    twoByMac[1] = 0x0100;
    twoByMac[8] = 0x000F;
    cases.push_back({"16 ports by port: two trunk members in a VLAN", vlanSwitch(16).trunks({0}), twoMembers, {},
                     twoByPort, twoMembers, Ok, twoMembers[0]});
    cases.push_back({"16 ports by MAC: two trunk members in a VLAN", vlanSwitch(16).trunks({0}).balanceByMac(),
                     twoMembers, {}, twoByMac, twoMembers, Ok, twoMembers[0]});
    // Trunks 9-12 and 21-24: three members of the first in a VLAN without
    // port 9; the second exactly matched by its VLAN.
    const std::vector<PortMask> threeMembers = {portSet({10, 11, 12, 17, 18}), portSet({9, 19, 20}),
                                                portSet({3, 21, 22, 23})};
    const std::vector<PortMask> threeByPort = {
        0x80F0FA, 0x80F0F9, 0x700000, 0x80F0F3, 0x80F0EB, 0x80F0DB, 0x80F0BB, 0x80F07B,  // ports 1 to 8
        0x0C0000, 0x030000, 0x030000, 0x030000, 0x80E0FB, 0x80D0FB, 0x80B0FB, 0x8070FB,  // ports 9 to 16
        0x020000, 0x010000, 0x080100, 0x040100, 0x600004, 0x500004, 0x300004, 0x00F0FB,  // ports 17 to 24
    };
    std::vector<PortMask> threeByMac = threeByPort;
    threeByMac[18] = 0x080F00;
    threeByMac[19] = 0x040F00;
    cases.push_back({"24 ports by port: three trunk members in a VLAN", vlanSwitch(24).trunks({2, 5}), threeMembers,
                     {}, threeByPort, threeMembers, Ok, threeMembers[0]});
    cases.push_back({"24 ports by MAC: three trunk members in a VLAN", vlanSwitch(24).trunks({2, 5}).balanceByMac(),
                     threeMembers, {}, threeByMac, threeMembers, Ok, threeMembers[0]});
    cases.push_back({"24 ports: a shorter list clears the VLAN EEPROM behind it", vlanSwitch(24).vlanEeprom(true), 
                     {portRange(1, 12), portRange(13, 24), portSet({1, 13})}, {{}, {}, {1, 13}},
                     ExpectedMasks(24).mutual(portRange(1, 12)).mutual(portRange(13, 24)).byPort,
                     {portRange(1, 12), portRange(13, 24)}, Ok, portRange(1, 12)});
    return cases;
}

// The store's entries as written: the VLAN EEPROM's first entries (the
// rest must be 0), or the VLAN file's lines.
void expectStore(VlanScreenRig& r, bool eeprom, const std::vector<PortMask>& entries) {
    if (eeprom) {
        std::vector<PortMask> expected = entries;
        expected.resize(16, 0);
        EXPECT_EQ(r.vlanEepromEntries(), expected);
    } else if (entries.empty()) {
        EXPECT_FALSE(std::filesystem::exists(VlanFileName));
    } else {
        EXPECT_EQ(fileContents(VlanFileName), vlanFileLines(entries));
    }
}

TEST(VlanApply, TurnsTheVlansIntoForwardingMasks) {
    for (const ApplyCase& c : applyCases()) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(SwitchSetup(c.sw).storedVlans(c.stored));
        ASSERT_TRUE(r.start());
        std::array<std::array<uint8_t, 256>, 3> before{};
        for (int chip = 0; chip < c.sw.ports() / 8; ++chip) before[chip] = r.chip(chip);

        r.run(applyKeys(c.sw.ports(), c.toggles));

        EXPECT_EQ(r.console.statusMessages(), c.messages);
        EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
        for (int chip = 0; chip < c.sw.ports() / 8; ++chip) {
            SCOPED_TRACE("chip " + std::to_string(chip));
            const auto eeprom = r.chip(chip);
            if (!c.masks) {
                EXPECT_EQ(eeprom, before[chip]);  // nothing written at all
                continue;
            }
            EXPECT_EQ(sumWithChecksum(eeprom), 0) << "checksum";
            // Only the masks and the checksum changed.
            for (unsigned a = 0; a < 256; ++a) {
                if ((a < 0x30 || a > 0x4F) && a != 0x5E) {
                    EXPECT_EQ(eeprom[a], before[chip][a]) << a;
                }
            }
        }
        if (c.masks) {
            for (int p = 1; p <= c.sw.ports(); ++p)
                EXPECT_EQ(r.maskOf(p), (*c.masks)[static_cast<size_t>(p - 1)]) << "port " << p;
            expectStore(r, c.sw.hasVlanEeprom(), c.storeAfter);
            EXPECT_EQ(r.vlanId(), "[ 1]");
            EXPECT_EQ(r.vlans().currentVlan, 0);
        } else {
            expectStore(r, c.sw.hasVlanEeprom(), c.stored);
        }
        EXPECT_EQ(r.cellsShownOn(), c.shownAfter);
    }
}

TEST(VlanApply, MaskBytesStandMostSignificantFirstInEachChip) {
    VlanScreenRig r(vlanSwitch(16));
    ASSERT_TRUE(r.start());
    // VLAN {1, 9, 16}; the automatic VLAN holds the rest.
    r.run(applyKeys(16, {{1, 9, 16}}));
    ASSERT_EQ(r.console.statusMessages(), Ok);
    const auto chip0 = r.chip(0), chip1 = r.chip(1);
    // Port 1 (chip 0, local port 0) reaches 9 and 16.
    EXPECT_EQ((std::array<uint8_t, 4>{chip0[0x30], chip0[0x31], chip0[0x32], chip0[0x33]}),
              (std::array<uint8_t, 4>{0x00, 0x00, 0x81, 0x00}));
    // Port 9 (chip 1, local port 0) reaches 1 and 16.
    EXPECT_EQ((std::array<uint8_t, 4>{chip1[0x30], chip1[0x31], chip1[0x32], chip1[0x33]}),
              (std::array<uint8_t, 4>{0x00, 0x00, 0x80, 0x01}));
    // Port 16 (chip 1, local port 7) reaches 1 and 9.
    EXPECT_EQ((std::array<uint8_t, 4>{chip1[0x4C], chip1[0x4D], chip1[0x4E], chip1[0x4F]}),
              (std::array<uint8_t, 4>{0x00, 0x00, 0x01, 0x01}));
    // Port 10 (chip 1, local port 1): 2..8 and 11..15.
    EXPECT_EQ((std::array<uint8_t, 4>{chip1[0x34], chip1[0x35], chip1[0x36], chip1[0x37]}),
              (std::array<uint8_t, 4>{0x00, 0x00, 0x7C, 0xFE}));
}

TEST(VlanApply, ApplyingTwiceGivesTheSameMasks) {
    const struct {
        const char* name;
        SwitchSetup sw;
        std::vector<std::vector<int>> toggles;
        bool sameStore;  // a VLAN of every port reloads as none and is stored as none the second time
    } cases[] = {
        {"trunk by port", vlanSwitch(16).trunks({0}), {{1, 5, 6, 7, 8, 9, 10}}, true},
        {"overlapping VLANs", vlanSwitch(8).vlanEeprom(true), {{1, 2, 3}, {3, 4, 5}}, true},
        {"every port", vlanSwitch(8), {{1, 2, 3, 4, 5, 6, 7, 8}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(c.sw);
        ASSERT_TRUE(r.start());
        r.run(applyKeys(c.sw.ports(), c.toggles));
        std::vector<PortMask> first;
        for (int p = 1; p <= c.sw.ports(); ++p) first.push_back(r.maskOf(p));
        const std::string firstFile = fileContents(VlanFileName);
        const auto firstEntries = r.vlanEepromEntries();

        r.console.clearStatusMessages();
        r.screen().currentItem = 0;  // as when the screen is left
        r.run(VlanKeys(c.sw.ports()).apply().keys());  // a fresh visit: the stored list
        EXPECT_EQ(r.console.statusMessages(), Ok);
        for (int p = 1; p <= c.sw.ports(); ++p) EXPECT_EQ(r.maskOf(p), first[static_cast<size_t>(p - 1)]) << p;
        if (c.sameStore) {
            EXPECT_EQ(fileContents(VlanFileName), firstFile);
            EXPECT_EQ(r.vlanEepromEntries(), firstEntries);
        } else {
            EXPECT_EQ(fileContents(VlanFileName), vlanFileLine(0));
        }
    }
}

TEST(VlanApply, AReadBackDifferenceFailsAndLeavesTheStore) {
    const std::string stored = vlanFileLines({portSet({1, 2})});
    Rig rig(vlanSwitch(24).writeProtect({1, 0x30, 0x4F}).vlanFile(stored));
    ASSERT_TRUE(rig.start());
    rig.console.pushKeys(VlanKeys(24).toggle({3, 4}).apply().keys());
    rig.sim.setTracing(true);
    rig.run(rig.app.catalogue.vlanMapping);

    EXPECT_EQ(rig.console.statusMessages(), (std::vector<std::string>{"Applying.......", "Apply data fail !"}));
    EXPECT_EQ(rig.console.textAt(25, 1, 74), std::string(74, ' '));
    EXPECT_EQ(fileContents(VlanFileName), stored);
    // Chip 1 kept its masks; chips 0 and 2 took theirs; the image holds the new ones.
    for (unsigned a = 0x30; a <= 0x4F; ++a) EXPECT_EQ(rig.chip(1)[a], 0) << a;
    EXPECT_EQ(rig.chip(0)[0x33], 0x0E);  // port 1: 2, 3, 4
    EXPECT_EQ(rig.app.link.bank(1)[0x33], 0xF0);  // port 9: 5..8 of the automatic VLAN
    EXPECT_EQ(rig.chip(2)[0x33], 0xF0);
    // Chip 2 was still read back after chip 1 differed: its last read is mask byte 0x4F.
    const auto addresses = rig.trace(2).addressesSent();
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses.back(), 0x4F);
    // No reload: the cells still show the edits; the table holds the cleaned
    // list with the automatic VLAN (ports 5 to 24) in row lastVlan, which
    // counts it.
    EXPECT_EQ(rig.console.textAt(10, 22, 5), On);  // port 3
    auto& table = rig.app.vlans.VlanTable;
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(table[0][i], i < 4 ? 1 : 0) << i;
        EXPECT_EQ(table[1][i], i >= 4 && i < 24 ? 1 : 0) << i;
        EXPECT_EQ(table[2][i], 0) << i;
    }
    EXPECT_EQ(rig.app.vlans.lastVlan, 1);
}

// A row of `table` as a port set.
PortMask rowPorts(const VlanRows& table, int row) {
    PortMask ports = 0;
    for (int i = 0; i < 32; ++i)
        if (table[static_cast<size_t>(row)][static_cast<size_t>(i)]) ports |= PortMask{1} << i;
    return ports;
}

// A refused APPLY leaves the table cleaned and packed, the automatic row
// empty; the cells and the VLAN on show stay as the user left them, and
// are saved into the row of the VLAN on show when the user moves on.
TEST(VlanApply, AfterARefusalTheTableIsCleanedAndPacked) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> toggles;  // per VLAN from VLAN 1, NEXT between
        std::string refusal;
        std::vector<PortMask> rows;  // rows 0 to 3 after the refusal
        int lastVlan;
        PortMask shownAfterPrevious;  // the VLAN before the one left on, after PREVIOUS
    };
    const Case cases[] = {
        {"VLANs 1 and 3 packed, port 8 alone", {{1, 2, 3, 4}, {}, {5, 6, 7}},
         "Error: VLAN 3 will only contain one port (8) !", {portRange(1, 4), portSet({5, 6, 7}), 0, 0}, 1,
         portSet({5, 6, 7})},
        {"a single-port VLAN dropped, its port alone", {{1}, {2, 3, 4, 5, 6, 7, 8}},
         "Error: VLAN 2 will only contain one port (1) !", {portRange(2, 8), 0, 0, 0}, 0, portRange(2, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(vlanSwitch(8));
        ASSERT_TRUE(r.start());
        const Eeprom before = r.chip(0);
        r.run(applyKeys(8, c.toggles));
        EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{c.refusal}));
        const VlanRows& table = r.vlans().VlanTable;
        for (int row = 0; row < 4; ++row) EXPECT_EQ(rowPorts(table, row), c.rows[size_t(row)]) << "row " << row;
        EXPECT_EQ(r.vlans().lastVlan, c.lastVlan);
        const int leftOn = static_cast<int>(c.toggles.size()) - 1;
        EXPECT_EQ(r.vlans().currentVlan, leftOn);
        PortMask typed = 0;
        for (int port : c.toggles.back()) typed |= PortMask{1} << (port - 1);
        EXPECT_EQ(r.cellsShownOn(), typed) << "the cells as the user left them";
        EXPECT_EQ(r.chip(0), before) << "nothing written";
        EXPECT_FALSE(std::filesystem::exists(VlanFileName)) << "nothing stored";

        // The same, and then PREVIOUS (a new visit would reload the table).
        VlanScreenRig again(vlanSwitch(8));
        ASSERT_TRUE(again.start());
        VlanKeys keys(8);
        for (size_t v = 0; v < c.toggles.size(); ++v) {
            if (v > 0) keys.next();
            for (int port : c.toggles[v]) keys.toggle(port);
        }
        again.run(keys.apply().previous().keys());
        EXPECT_EQ(again.vlans().currentVlan, leftOn - 1);
        EXPECT_EQ(again.cellsShownOn(), c.shownAfterPrevious);
        EXPECT_EQ(rowPorts(again.vlans().VlanTable, leftOn), typed) << "the cells saved into the row on show";
    }
}

// What the next APPLY starts from after a refusal: the packed rows, with
// the cells saved into the row of the VLAN on show.
TEST(VlanApply, AnApplyAfterARefusalStartsFromThePackedTable) {
    // VLAN 1 = {1}, VLAN 2 = {2..8}: refused (port 1 alone). The table is
    // then row 0 = {2..8}; PREVIOUS saves the cells {2..8} into row 1 and
    // shows row 0; adding port 1 there gives {1..8}, stored with {2..8}.
    VlanScreenRig r(vlanSwitch(8));
    ASSERT_TRUE(r.start());
    r.run(VlanKeys(8).toggle(1).next().toggle({2, 3, 4, 5, 6, 7, 8}).apply().previous().toggle(1).apply().keys());
    EXPECT_EQ(r.console.statusMessages(),
              (std::vector<std::string>{"Error: VLAN 2 will only contain one port (1) !", "Applying.......", "OK !"}));
    EXPECT_EQ(fileContents(VlanFileName), vlanFileLines({portRange(1, 8), portRange(2, 8)}));
    EXPECT_EQ(r.maskOf(1), portRange(2, 8));
    EXPECT_EQ(r.maskOf(5), portRange(1, 8) & ~portSet({5}));
}

TEST(VlanApply, TheAutomaticVlanMayTakeTheRowAfterTheLastOffered) {
    // Eight VLANs on an 8-port switch: ports 7 and 8 form the automatic VLAN
    // in the ninth row.
    VlanScreenRig r(vlanSwitch(8));
    ASSERT_TRUE(r.start());
    const std::vector<std::vector<int>> rows = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 3}, {2, 4}, {2, 5}};
    r.run(applyKeys(8, rows));
    EXPECT_EQ(r.console.statusMessages(), Ok);
    const std::vector<PortMask> masks = {portSet({2, 3, 4, 5, 6}), portSet({1, 3, 4, 5}), portSet({1, 2}),
                                         portSet({1, 2}), portSet({1, 2}), portSet({1}), portSet({8}), portSet({7})};
    for (int p = 1; p <= 8; ++p) EXPECT_EQ(r.maskOf(p), masks[static_cast<size_t>(p - 1)]) << p;
    std::vector<PortMask> stored;
    for (const auto& row : rows) stored.push_back(portSet({row[0], row[1]}));
    EXPECT_EQ(fileContents(VlanFileName), vlanFileLines(stored));
}

TEST(VlanApply, RowsBeyondTheOfferedVlansAreNotApplied) {
    // A 16-port switch offers VLANs 1 to 8; a file of ten lines loads ten rows,
    // and only the first eight reach the masks and the store.
    std::vector<PortMask> pairs;
    for (int p = 1; p <= 16; p += 2) pairs.push_back(portSet({p, p + 1}));
    std::vector<PortMask> lines = pairs;
    lines.push_back(portSet({1, 3}));
    lines.push_back(portSet({2, 4}));
    const std::string file = vlanFileLines(lines);
    VlanScreenRig r(vlanSwitch(16).vlanFile(file));
    ASSERT_TRUE(r.start());
    r.run(VlanKeys(16).apply().keys());
    EXPECT_EQ(r.console.statusMessages(), Ok);
    for (int p = 1; p <= 16; ++p) EXPECT_EQ(r.maskOf(p), portSet({p % 2 ? p + 1 : p - 1})) << p;
    EXPECT_EQ(fileContents(VlanFileName), vlanFileLines(pairs));
}

// The VLAN EEPROM stops answering once the masks have read back: before the
// store's presence test, in its clear, in the rows' write, or in their
// read-back. The list is not stored, so the apply failed: never "OK !", and
// never a VLAN file instead.
TEST(VlanApply, AVlanEepromThatStopsAnsweringFailsTheApply) {
    const SwitchSetup setup = vlanSwitch(16).vlanEeprom(true);
    const std::string keys = applyKeys(16, {{1, 2}});
    WatchedRig clean(setup);
    clean.sim.setTracing(true);
    ASSERT_TRUE(clean.start());
    const uint64_t applyFrom = clean.accesses;
    clean.run(clean.screens().vlanMapping, keys);
    ASSERT_EQ(clean.console.statusMessages(), Ok);
    // The store's part of the apply on bus 3: after the screen's load, its
    // first presence test, the clear, the second test, the row, the read-back.
    std::vector<WatchedRig::TimedOp> store;
    for (const WatchedRig::TimedOp& t : clean.timedOps(chipmap::VlanBus))
        if (t.at > applyFrom) store.push_back(t);
    const auto nth = [&](bool write, uint8_t address, int n) -> uint64_t {
        for (const WatchedRig::TimedOp& t : store)
            if (t.op.write == write && t.op.address == address && n-- == 0) return t.at;
        ADD_FAILURE() << "no such operation";
        return 0;
    };
    // The screen's load reads entry 0 (4 bytes) after its presence test.
    const struct {
        const char* name;
        uint64_t strikeAfter;
    } points[] = {
        {"before the store's presence test", nth(false, 0xAA, 2) - 40},
        {"in the clear", nth(true, 0x20, 0)},
        {"in the rows' write", nth(true, 0x00, 1) - 20},
        {"in the read-back", nth(false, 0x10, 0)},
    };
    for (bool cablePulled : {true, false}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(cablePulled ? "cable pulled " : "SDA held low ") + p.name);
            SwitchSetup struck = setup;
            if (cablePulled)
                struck.cablePulledAfter(p.strikeAfter);
            else
                struck.sdaLowAfter(p.strikeAfter);
            VlanScreenRig r(struck);
            ASSERT_TRUE(r.start());
            r.run(keys);
            EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Applying.......", "Apply data fail !"}));
            EXPECT_FALSE(std::filesystem::exists(VlanFileName)) << "no VLAN file instead";
            EXPECT_EQ(r.maskOf(1), portSet({2})) << "the masks were written";
        }
    }
}

// The switch has the new masks but the VLAN file the old list: the apply
// failed, and the screen says why.
TEST(VlanApply, AStoreThatCannotBeWrittenFailsTheApply) {
    const std::string old = vlanFileLines({portSet({5, 6})});
    const struct {
        const char* name;
        std::vector<int> toggles;  // from what the visit shows
        bool fullDisk;
        bool storeIsDirectory;
        bool directoryMissing;
    } cases[] = {
        {"full disk", {5, 6, 1, 2}, true, false, false},
        {"store name taken by a directory", {1, 2}, false, true, false},
        {"directory missing", {1, 2}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(vlanSwitch(8).vlanFile(old));
        ASSERT_TRUE(r.start());
        if (c.storeIsDirectory) {
            std::filesystem::remove(VlanFileName);
            std::filesystem::create_directories(std::string(VlanFileName) + "/keep");
        }
        if (c.directoryMissing) r.store().directory = (r.dir.path() / "missing").string();
        const uint64_t start = r.clock.nowMs();
        {
            std::optional<FileSizeLimit> full;
            if (c.fullDisk) full.emplace(16);
            r.run(applyKeys(8, {c.toggles}));
        }
        EXPECT_EQ(r.console.statusMessages(),
                  (std::vector<std::string>{"Applying.......", "Apply data fail !", "VLAN file write fail !"}));
        EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
        EXPECT_GE(r.clock.nowMs() - start, 2000u);  // two waits of two seconds each
        // The switch has the new masks.
        const std::vector<PortMask> masks = {0x02, 0x01, 0xF8, 0xF4, 0xEC, 0xDC, 0xBC, 0x7C};
        for (int p = 1; p <= 8; ++p) EXPECT_EQ(r.maskOf(p), masks[static_cast<size_t>(p - 1)]) << p;
        // The old store is untouched.
        if (c.storeIsDirectory) {
            EXPECT_TRUE(std::filesystem::is_directory(std::string(VlanFileName) + "/keep"));
        } else {
            EXPECT_EQ(fileContents(VlanFileName), old);
        }
        // The screen shows what was applied, not the old store.
        EXPECT_EQ(r.vlanId(), "[ 1]");
        EXPECT_EQ(r.cellsShownOn(), portSet({1, 2}));
        EXPECT_EQ(r.vlans().currentVlan, 0);
        EXPECT_EQ(r.vlans().lastVlan, 0);
        for (int i = 0; i < 32; ++i) EXPECT_EQ(r.vlans().VlanTable[1][i], 0) << "automatic VLAN left in row 2";
    }
}

}  // namespace
}  // namespace morvale::testing
