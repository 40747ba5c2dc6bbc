// The settings model against the bytes: each setting encoded as its
// screen's APPLY writes it, the refusals with where and what, and over
// random settings, encode and decode undoing each other.
#include <gtest/gtest.h>

#include <functional>

#include "rig/SettingsContents.h"
#include "rig/VlanScreen.h"

namespace morvale::testing {
namespace {

using Change = std::function<void(SwitchSettings&)>;

// `setup`'s switch with `change` made to its settings, encoded; the
// settings decode back from the result.
SwitchContents encoded(const SwitchSetup& setup, const Change& change) {
    // The wanted settings start as the decoded current ones, so whatever the change does not touch
    // equals what the switch already holds and asks for no step of its own.
    const SwitchContents current = contentsOf(setup);
    SwitchSettings wanted = decodeSettings(current);
    change(wanted);
    const EncodeResult result = encodeSettings(current, wanted);
    // The streamed text is evaluated only when the expectation fails, that is, when the encode was
    // refused, so errors.front() is not reached on the empty list of a success.
    EXPECT_TRUE(result.ok()) << result.errors.front().where << ": " << result.errors.front().what;
    // The change must therefore ask for settings in the very form decoding gives them, side
    // effects included: a trunk change that also drops the VLANs has to drop them in the wanted
    // settings too.
    EXPECT_EQ(decodeSettings(result.contents), wanted);
    for (int c = 0; c < result.contents.chipCount(); ++c)
        EXPECT_EQ(sumWithChecksum(result.contents.chips[size_t(c)]), 0) << "checksum of chip " << c;
    return result.contents;
}

// Ports count from 1 here, chips and local ports from 0, eight ports to a chip: port 10 gives chip
// 9 / 8 = 1 and local port 9 % 8 = 1.
PortSet maskOf(const SwitchContents& contents, int port) {
    return forwardMask(contents.chips[size_t((port - 1) / 8)], (port - 1) % 8);
}

// Addresses made here differ in their last byte alone, so that one byte is enough to tell entries
// apart in the tables and in the refusal texts.
std::array<uint8_t, 6> address(uint8_t last) { return {0x00, 0x11, 0x22, 0x33, 0x44, last}; }

TEST(SettingsEncodingAging, WritesChipZerosBytesToEveryChip) {
    struct Case {
        const char* name;
        SwitchSetup setup;
        Change change;
        uint8_t control, time;  // bytes 0x00 and 0x02 of every chip
    };
    // The time byte is 51 per minute: 1 gives 51, 2 gives 102, 3 gives 153 = 0x99. Enabling adds
    // bit 0x10 to the control byte, 0x08 becoming 0x18, and disabling takes it away. A time that
    // is not changed stays as stored, even 0x80, which is no multiple of 51. In the third case
    // chip 1's own 0x04 is lost, because the whole byte comes from chip 0.
    const std::vector<Case> cases = {
        {"3 minutes", SwitchSetup(24).setInEveryChip(0x00, 0x08), [](SwitchSettings& s) {
             s.agingEnabled = true;
             s.agingMinutes = 3;
         }, 0x18, 0x99},
        {"disabled keeps the time", SwitchSetup(16).setInEveryChip(0x02, 0x80),
         [](SwitchSettings& s) { s.agingEnabled = false; }, 0x08, 0x80},
        {"chip 1 takes all of chip 0's byte", SwitchSetup(16).set(0, 0x00, 0x1B).set(1, 0x00, 0x04),
         [](SwitchSettings& s) { s.agingMinutes = 1; }, 0x1B, 51},
        {"a time set while disabled", SwitchSetup(8).setInEveryChip(0x00, 0x08), [](SwitchSettings& s) {
             // Aging stays disabled, so the control byte keeps 0x08 while the time byte still
             // takes 2 * 51 = 102.
             s.agingMinutes = 2;
         }, 0x08, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwitchContents out = encoded(c.setup, c.change);
        for (int chip = 0; chip < out.chipCount(); ++chip) {
            EXPECT_EQ(out.chips[size_t(chip)][0x00], c.control) << "chip " << chip;
            EXPECT_EQ(out.chips[size_t(chip)][0x02], c.time) << "chip " << chip;
        }
    }
}

TEST(SettingsEncodingStaticMac, TableAndEndMarkerInEveryChip) {
    struct Entry {
        int slot;
        // The stored port counts from 0, one less than in the settings. The destination repeats
        // it, or is 0x20 plus the trunk's index from 0 when the port is a trunk member.
        uint8_t port, destination, last;  // the last address byte
    };
    struct Case {
        const char* name;
        SwitchSetup setup;
        std::vector<SwitchSettings::StaticMac> macs;
        uint8_t marker;
        std::vector<Entry> stored;
    };
    std::vector<SwitchSettings::StaticMac> twenty;
    // Ports cycle through 1 to 8: entry 19 has port 19 % 8 + 1 = 4, stored as 3 in the last slot.
    for (int e = 0; e < 20; ++e) twenty.push_back({e % 8 + 1, address(uint8_t(e))});
    // The marker is 0x5F plus 8 for each entry: none gives 0x5F, one 0x67, and twenty 0x5F + 160 =
    // 0xFF, the highest value a byte holds. In the last case the second of two old entries must
    // go: slot 1 ends with address byte 0 instead of 9, and as its port 0 means port 1, a trunk
    // member, its destination is 0x20.
    const std::vector<Case> cases = {
        {"none", SwitchSetup(16).staticMacs({{2, 2, 0x55}}), {}, 0x5F, {}},
        {"twenty", SwitchSetup(8), twenty, 0xFF, {{0, 0, 0, 0}, {1, 1, 1, 1}, {19, 3, 3, 19}}},
        {"port 5 in trunk 5-8", SwitchSetup(8).trunks({1}), {{5, address(7)}}, 0x67, {{0, 4, 0x21, 7}}},
        {"an empty slot behind, port 1 in trunk 1-4", SwitchSetup(8).trunks({0}).staticMacs({{2, 2, 9}, {3, 3, 9}}),
         {{1, address(1)}}, 0x67, {{0, 0, 0x20, 1}, {1, 0, 0x20, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwitchContents out = encoded(c.setup, [&](SwitchSettings& s) { s.staticMacs = c.macs; });
        for (int chip = 0; chip < out.chipCount(); ++chip) {
            SCOPED_TRACE("chip " + std::to_string(chip));
            const Bank& bank = out.chips[size_t(chip)];
            EXPECT_EQ(bank[0x5F], c.marker);
            for (const Entry& e : c.stored) {
                // A slot is eight bytes from 0x60: port, destination, then the six address bytes,
                // the last at offset 7. Slot 19 starts at 0xF8 and ends at 0xFF, the bank's last
                // byte.
                const unsigned at = 0x60 + 8 * unsigned(e.slot);
                EXPECT_EQ(bank[at], e.port) << "slot " << e.slot;
                EXPECT_EQ(bank[at + 1], e.destination) << "slot " << e.slot;
                EXPECT_EQ(bank[at + 7], e.last) << "slot " << e.slot;
            }
        }
    }
}

TEST(SettingsEncodingPorts, RegisterBitsOfTheirChip) {
    const SwitchContents before = contentsOf(SwitchSetup(16));
    const SwitchContents out = encoded(SwitchSetup(16), [](SwitchSettings& s) {
        // The index is the port number less one, so these are ports 10 and 2. Both are local port
        // 1 of their chip, which is why the changes show at neighbouring addresses, 0x22 and 0x23,
        // of different chips.
        s.portSettings[9].flowControl = true;
        s.portSettings[1].fullDuplex = false;
    });
    EXPECT_EQ(out.chips[1][0x22], before.chips[1][0x22] | 0x01);  // port 10: chip 1, local port 1
    EXPECT_EQ(out.chips[0][0x23], before.chips[0][0x23] & ~0x01);  // port 2's full duplex
    // The other fifteen bytes of chip 1's port registers must not move, port 10's own second byte
    // at 0x23 included.
    for (unsigned a = 0x20; a <= 0x2F; ++a) {
        if (a == 0x22) continue;
        EXPECT_EQ(out.chips[1][a], before.chips[1][a]) << a;
    }
}

TEST(SettingsEncodingTrunks, MasksBalancingAndStaticMacDestinations) {
    // Trunk 1 on 16 ports: ports 1-4 reach 5-16 only; the others all but themselves.
    const SwitchSetup sixteen = SwitchSetup(16).balanceByMac(false).storedVlans({0x0003, 0xFFFC});
    // Turning on the trunk alone would be refused twice over: balancing by port does not go with a
    // trunk change, and the stored VLAN 0x0003 holds ports 1 and 2, only a part of trunk 1.
    SwitchContents out = encoded(sixteen, [](SwitchSettings& s) {
        s.trunks[0] = true;
        s.balanceByMac = true;
        s.vlans.clear();
    });
    for (int p = 1; p <= 4; ++p) {
        const Bank& chip0 = out.chips[0];
        // A mask takes four bytes per local port from 0x30, highest byte first, with bit 0 for
        // port 1: ports 5 to 16 are 0x0000FFF0.
        const unsigned at = 0x30 + 4 * unsigned(p - 1);
        EXPECT_EQ(std::vector<uint8_t>(chip0.begin() + at, chip0.begin() + at + 4),
                  (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xF0}));
    }
    for (int p = 5; p <= 16; ++p) EXPECT_EQ(maskOf(out, p), portRange(1, 16) & ~portSet({p})) << "port " << p;
    // Bit 0x08 of byte 0x01 is balancing by MAC address; the setup starts with balancing by port,
    // so the bit has to be set in both chips.
    for (int chip = 0; chip < 2; ++chip) EXPECT_EQ(out.chips[size_t(chip)][0x01] & 0x08, 0x08);
    EXPECT_EQ(out.vlanStore.entries, std::vector<PortMask>(16, 0));  // the stored VLANs are cleared

    // Port 6's entry follows trunk 2 in and out, in every chip.
    const SwitchSetup eight = SwitchSetup(8).staticMacs({{5, 5, 0x06}});
    // Only the trunk changes, not the list of static MACs, yet slot 0's destination at 0x61 must
    // go from port 6's own 0x05 to 0x20 + 1 for the second trunk.
    out = encoded(eight, [](SwitchSettings& s) { s.trunks[1] = true; });
    EXPECT_EQ(out.chips[0][0x61], 0x21);
    // The second change starts from the first one's result. A refusal needs no check of its own:
    // it would return the contents unchanged, and 0x61 would still read 0x21 below.
    const SwitchContents back = encodeSettings(out, [&] {
                                    SwitchSettings s = decodeSettings(out);
                                    s.trunks[1] = false;
                                    return s;
                                }()).contents;
    EXPECT_EQ(back.chips[0][0x61], 0x05);
}

TEST(SettingsEncodingVlans, MasksAndStoreAsTheVlanApplyMakesThem) {
    struct Case {
        const char* name;
        SwitchSetup setup;
        std::vector<PortMask> vlans;
        std::vector<std::pair<int, PortSet>> masks;  // port, mask
        std::vector<PortMask> stored;                // the VLAN file's lines
    };
    // Ports in no listed VLAN form an automatic one, such as 3 to 8 in the first case. A port in
    // two VLANs reaches the members of both: port 3 gets 1, 2, 4 and 5. Trunk members do not reach
    // each other. With balancing by port, an outside port keeps a single trunk port, 5 keeping 4
    // and 7 keeping 1; by MAC address it keeps all four.
    const std::vector<Case> cases = {
        {"8 ports, one VLAN of 1 and 2", vlanSwitch(8), {portSet({1, 2})},
         {{1, portSet({2})}, {2, portSet({1})}, {3, portSet({4, 5, 6, 7, 8})}, {8, portSet({3, 4, 5, 6, 7})}},
         {portSet({1, 2})}},
        {"8 ports, overlapping VLANs", vlanSwitch(8), {portSet({1, 2, 3}), portSet({3, 4, 5})},
         {{3, portSet({1, 2, 4, 5})}, {1, portSet({2, 3})}, {6, portSet({7, 8})}},
         {portSet({1, 2, 3}), portSet({3, 4, 5})}},
        {"16 ports, trunk 1-4 by port, VLAN 1-10", vlanSwitch(16).trunks({0}), {portRange(1, 10)},
         {{1, portRange(5, 10)}, {4, portRange(5, 10)}, {5, portSet({4, 6, 7, 8, 9, 10})},
          {7, portSet({1, 5, 6, 8, 9, 10})}, {11, portRange(12, 16)}},
         {portRange(1, 10)}},
        {"16 ports, trunk 1-4 by MAC, VLAN 1-10", vlanSwitch(16).trunks({0}).balanceByMac(), {portRange(1, 10)},
         {{1, portRange(5, 10)}, {5, portRange(1, 10) & ~portSet({5})}}, {portRange(1, 10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwitchContents out = encoded(c.setup, [&](SwitchSettings& s) { s.vlans = c.vlans; });
        for (const auto& [port, mask] : c.masks) EXPECT_EQ(maskOf(out, port), mask) << "port " << port;
        // The automatic VLAN shapes the masks but is not stored: the entries are exactly the VLANs
        // asked for.
        EXPECT_EQ(out.vlanStore.entries, c.stored);
    }

    // No VLAN: every port in the automatic one, one empty row stored.
    const SwitchContents none = encoded(vlanSwitch(8).storedVlans({0x03}), [](SwitchSettings& s) {
        s.vlans.clear();
    });
    for (int p = 1; p <= 8; ++p) EXPECT_EQ(maskOf(none, p), portRange(1, 8) & ~portSet({p}));
    // This single zero entry has to read back as no VLAN at all, since the helper compares the
    // decoded settings with an empty list.
    EXPECT_EQ(none.vlanStore.entries, std::vector<PortMask>{0});
}

TEST(SettingsEncoding, UnchangedSettingsLeaveEveryByte) {
    // Bytes no screen writes, a wrong checksum and a table no screen makes:
    // nothing is applied, so nothing changes.
    const SwitchSetup odd =
        SwitchSetup(24).set(1, 0x10, 0x77).set(2, 0x5E, 0x00).staticMacs({{3, 0x27, 1}}).storedVlans({0x1, 0x6});
    const SwitchContents current = contentsOf(odd);
    const EncodeResult result = encodeSettings(current, decodeSettings(current));
    // A refusal also returns the contents unchanged, so without this check a refused encode would
    // pass the comparison below.
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.contents, current);
}

TEST(SettingsValidation, RefusalsSayWhereAndWhat) {
    struct Case {
        const char* name;
        SwitchSetup setup;
        Change change;
        std::vector<SettingsError> errors;
    };
    // The whole error list is compared, order included, so each case is built to raise its own
    // errors and no others.
    const std::vector<Case> cases = {
        {"security without a static MAC", SwitchSetup(8), [](SwitchSettings& s) { s.portSettings[4].security = true; },
         {{"port 5", "security: no static MAC address for the port"}}},
        {"security with an all-zero address", SwitchSetup(8), [](SwitchSettings& s) {
             // The entry names port 5, but an all-zero address does not count as a static MAC for
             // it.
             s.staticMacs = {{5, {}}};
             s.portSettings[4].security = true;
         }, {{"port 5", "security: no static MAC address for the port"}}},
        {"21 entries", SwitchSetup(8), [](SwitchSettings& s) {
             // The addresses all differ, so that only the count is refused. A 21st entry would
             // also push the end marker to 0x5F + 168 = 0x107, past one byte.
             for (int e = 0; e < 21; ++e) s.staticMacs.push_back({1, address(uint8_t(e))});
         }, {{"static-macs", "21 entries: at most 20"}}},
        {"an address twice, a port the unit lacks", SwitchSetup(24), [](SwitchSettings& s) {
             // The first and third entries share an address, which is reported once, ahead of the
             // second entry's port.
             s.staticMacs = {{1, address(1)}, {25, address(2)}, {3, address(1)}};
         }, {{"static mac 00:11:22:33:44:01", "listed twice"},
             {"static mac 00:11:22:33:44:02", "port 25 is not a port of the switch"}}},
        {"a port left alone", SwitchSetup(8), [](SwitchSettings& s) {
             // Port 8 is the only one left over, so the automatic VLAN, third after the two
             // listed, would have one member.
             s.vlans = {portRange(1, 4), portRange(5, 7)};
         }, {{"vlan 3", "would hold only port 8"}}},
        {"a VLAN of one trunk, one of part of a trunk", SwitchSetup(8).trunks({0}), [](SwitchSettings& s) {
             // Trunk 1 is ports 1 to 4 and counts as one member, so the first VLAN has too few.
             // The second takes ports 1 and 2 without 3 and 4. Together they cover all eight
             // ports, which keeps the automatic VLAN out of the errors.
             s.vlans = {portRange(1, 4), portSet({1, 2, 5, 6, 7, 8})};
         }, {{"vlan 1", "connects fewer than two ports or trunks"}, {"vlan 2", "holds part of trunk 1"}}},
        {"the same VLAN twice, and too many", SwitchSetup(16), [](SwitchSettings& s) {
             // This gives nine different pairs, 1 and 2 up to 1 and 10; the tenth VLAN then
             // repeats the first. Ports 11 to 16 are left for the automatic VLAN, enough not to be
             // refused.
             for (int v = 0; v < 9; ++v) s.vlans.push_back(portSet({1, 2 + v}));
             s.vlans.push_back(portSet({1, 2}));
         }, {{"vlans", "10 VLANs: at most 8 on this model"}, {"vlan 10", "the same ports as vlan 1"}}},
        {"full duplex beyond port 2", SwitchSetup(8), [](SwitchSettings& s) { s.portSettings[2].fullDuplex = false; },
         {{"port 3", "full-duplex: can be set on ports 1 and 2 only"}}},
        {"full duplex on a switch without the setting", SwitchSetup(8).fullDuplex(false),
         [](SwitchSettings& s) { s.portSettings[0].fullDuplex = false; },
         {{"port 1", "full-duplex: the switch has no Full Duplex setting"}}},
        {"balancing by port with a new trunk", SwitchSetup(8), [](SwitchSettings& s) {
             s.trunks[0] = true;
             s.balanceByMac = false;
         }, {{"load-balancing", "port: applying trunks sets balancing by MAC address"}}},
        {"aging enabled at 0 minutes", SwitchSetup(8), [](SwitchSettings& s) { s.agingMinutes = 0; },
         {{"aging-time", "0 min: 1 to 5 min"}}},
        {"a trunk the model lacks", SwitchSetup(8), [](SwitchSettings& s) { s.trunks[2] = true; },
         {{"trunk 3", "not on this model"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwitchContents current = contentsOf(c.setup);
        SwitchSettings wanted = decodeSettings(current);
        c.change(wanted);
        const EncodeResult result = encodeSettings(current, wanted);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(result.contents, current);  // nothing encoded
    }
}

// Random settings applied one over the other, from a factory-fresh switch:
// each decodes back from its bytes, and its decoded settings encode into
// the same bytes.
TEST(SettingsEncodingProperty, EncodeThenDecodeGivesTheSettingsBack) {
    struct Case {
        int ports;
        bool vlanEeprom;
        bool fullDuplex;
    };
    const Case cases[] = {{8, true, true}, {16, false, true}, {24, true, false}, {24, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports");
        // The seed is fixed by the case, so a failing round can be repeated. Adding the flag gives
        // the two 24-port cases different seeds, 190057 and 190056.
        RandomSettings random(unsigned(c.ports) * 7919u + c.vlanEeprom);
        SwitchContents contents = contentsOf(SwitchSetup(c.ports).vlanEeprom(c.vlanEeprom).fullDuplex(c.fullDuplex));
        // The first five counts come from the steps between the current and wanted settings. The
        // sixth counts rounds whose wanted settings hold VLANs, whether or not that round changed
        // them.
        std::array<int, 6> applied{};  // rounds that changed aging, trunks, static MACs, ports, VLANs; stored VLANs
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const SwitchSettings current = decodeSettings(contents);
            // The draw has to know whether the switch has the Full Duplex setting, because
            // changing it on a switch without one is refused.
            const SwitchSettings wanted = random.over(current, c.fullDuplex);
            const SettingsSteps steps = stepsBetween(current, wanted);
            applied[0] += steps.aging;
            applied[1] += steps.trunks;
            applied[2] += steps.staticMacs;
            applied[3] += steps.ports;
            applied[4] += steps.vlans;
            applied[5] += !wanted.vlans.empty();
            const EncodeResult result = encodeSettings(contents, wanted);
            // The assertions stop the test at the first bad round; going on would build later
            // rounds on contents already known to be wrong.
            ASSERT_TRUE(result.ok()) << result.errors.front().where << ": " << result.errors.front().what;
            ASSERT_EQ(decodeSettings(result.contents), wanted);
            const EncodeResult again = encodeSettings(result.contents, wanted);
            ASSERT_TRUE(again.ok());
            ASSERT_EQ(again.contents, result.contents);
            // Each round works over the bytes the earlier ones left, so leftovers of old tables,
            // masks and stored VLANs are met as well as fresh contents.
            contents = result.contents;
        }
        // The draws reach every setting often.
        for (int count : applied) EXPECT_GE(count, 15);
    }
}

}  // namespace
}  // namespace morvale::testing
