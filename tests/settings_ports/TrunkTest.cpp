// Trunk Port Assignment: the group cells, APPLY with its VLAN confirmation,
// the forwarding masks and the re-pointing of static MAC entries.
#include <gtest/gtest.h>

#include <filesystem>

#include "rig/Rig.h"
#include "rig/WatchedRig.h"

namespace morvale::testing {
namespace {

// The utility on a switch, with the Trunk Port Assignment screen at hand.
struct TrunkRig : Rig {
    using Rig::Rig;
    using Rig::run;
    Screen& screen() { return screens().trunkPorts; }
    // Hands the keys to the base class run with the trunk screen filled in. The using declaration
    // above keeps the base overload that takes a screen, which this overload would otherwise hide;
    // the VLAN Mapping visit below depends on it.
    void run(const std::string& keys = "") { Rig::run(screen(), keys); }
    // One visit: Space on the given groups (0-based), APPLY, the dialog keys,
    // then Esc leaves the screen (unless the keys are to end inside the dialog).
    void applyWith(const std::vector<int>& groups, const std::string& dialogKeys = "", bool leave = true) {
        // The keys are built as relative moves from the first cell. Groups have to be listed in
        // ascending order, since each Tab count is the distance from the previous group and cannot
        // be negative. Space toggles a cell, so naming a group that is already stored switches it
        // off.
        std::string keys;
        int at = 0;
        for (int g : groups) {
            keys += repeat('\t', g - at) + " ";
            at = g;
        }
        // APPLY is the last item but one, with EXIT after it. For groups {1} the keys are one Tab,
        // Space, then itemCount - 3 more Tabs to reach APPLY, and Enter.
        const int count = screen().itemCount;
        keys += repeat('\t', count - 2 - at) + "\r" + dialogKeys;
        // In a test where Esc already closes the dialog, this second Esc is the one that leaves
        // the trunk screen.
        if (leave) keys += "\x1b";
        run(keys);
    }
    TrunkSettings& trunks() { return app.trunks; }
};

std::vector<std::string> okApply() { return {"Applying.......", "OK !"}; }

// ---------------------------------------------------------------- screen

TEST(TrunkScreen, ShowsTwoGroupsPerChip) {
    // Four ports make a trunk, so a chip with eight ports contributes two groups: 24 ports give 6.
    const struct {
        int ports;
        int groups;
    } cases[] = {{8, 2}, {16, 4}, {24, 6}};
    const char* labels[] = {"Trunk 1 -- Port  1,  2,  3,  4 ", "Trunk 2 -- Port  5,  6,  7,  8 ",
                            "Trunk 3 -- Port  9, 10, 11, 12 ", "Trunk 4 -- Port 13, 14, 15, 16 ",
                            "Trunk 5 -- Port 17, 18, 19, 20 ", "Trunk 6 -- Port 21, 22, 23, 24 ",
                            "Trunk 7 -- Port 25, 26, 27, 28 "};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ports);
        TrunkRig r(SwitchSetup(c.ports));
        ASSERT_TRUE(r.start());
        r.run("\b\b");  // EXIT, APPLY
        // The loop deliberately runs one row past the last group, to prove that a smaller unit
        // shows nothing where the next trunk would be.
        for (int g = 0; g <= c.groups; ++g) {
            const int row = 6 + 2 * g;
            if (g < c.groups) {
                EXPECT_EQ(r.console.textAt(row, 26, 31), labels[g]);
                EXPECT_EQ(r.console.textAt(row, 20, 5), Off);
            } else {
                // 37 columns from column 20 cover the cell, the gap and the 31-character label,
                // which ends at column 56.
                EXPECT_EQ(r.console.textAt(row, 20, 37), std::string(37, ' '));
            }
        }
        // Two backspaces from the first cell wrap round to EXIT and then step to APPLY, so the
        // selection has to be at APPLY's position, column 50.
        EXPECT_TRUE(highlighted(r.console, 24, 50));
        EXPECT_EQ(r.console.textAt(24, 60, 4), "EXIT");
    }
}

struct FillCase {
    const char* name;
    std::vector<ChipByte> bytes;
    std::vector<const char*> cells;  // groups 1..4 of a 16-port unit
    // Expected trunkActive. It is 1 as soon as a single port is a member, even when no cell shows
    // On.
    uint8_t active;
};

// Membership is bit 0x02 of byte 0x20 + 2 * k, where k is the port's index on its chip. Port 5 has
// k = 4 and so byte 0x28, and it is the first port of group 2, which therefore shows On. Ports 2
// and 3 are not first in group 1, so its cell stays Off although trunkActive is 1. The value 0xFD
// has every bit but 0x02 set and must not count.
TEST(TrunkScreen, GroupShowsCheckedWhenItsFirstPortIsAMember) {
    const FillCase cases[] = {
        {"no member", {}, {Off, Off, Off, Off}, 0},
        {"ports 2 and 3 only", {{0, 0x22, 0x02}, {0, 0x24, 0x02}}, {Off, Off, Off, Off}, 1},
        {"port 5 only", {{0, 0x28, 0x03}}, {Off, On, Off, Off}, 1},
        {"ports 13 to 16 on chip 1", {{1, 0x28, 0x02}, {1, 0x2A, 0x02}, {1, 0x2C, 0x02}, {1, 0x2E, 0x02}},
         {Off, Off, Off, On}, 1},
        {"other bits of the byte do not count", {{0, 0x20, 0xFD}, {0, 0x21, 0xFF}}, {Off, Off, Off, Off}, 0},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        TrunkRig r(SwitchSetup(16).set(c.bytes));
        ASSERT_TRUE(r.start());
        r.run();
        for (int g = 0; g < 4; ++g) EXPECT_EQ(r.console.textAt(6 + 2 * g, 20, 5), c.cells[g]) << g;
        EXPECT_EQ(r.trunks().trunkActive, c.active);
    }
}

TEST(TrunkScreen, FillReadsTheSwitchNotTheImage) {
    TrunkRig r(SwitchSetup(16).set({{0, 0x20, 0x02}}));
    ASSERT_TRUE(r.start());
    // The image is made to disagree with the chips after the start: bank 0 loses the trunk bit
    // that chip 0 has, and bank 1 gains one that chip 1 lacks. Cells and trunkMember must both
    // follow the chips, so group 1 is On and group 3, whose first port has index 8, is Off.
    r.app.link.bank(0)[0x20] = 0x00;
    r.app.link.bank(1)[0x20] = 0x02;
    r.run();
    EXPECT_EQ(r.console.textAt(6, 20, 5), On);
    EXPECT_EQ(r.console.textAt(10, 20, 5), Off);
    EXPECT_EQ(r.trunks().trunkMember[0], 1);
    EXPECT_EQ(r.trunks().trunkMember[8], 0);
}

// ---------------------------------------------------------------- APPLY and masks

TEST(TrunkApply, NoCellCheckedGivesEveryPortAllOthers) {
    // A stored trunk on ports 5..8 and port-based balancing before; chip 1's
    // switch-wide byte differs from chip 0's.
    std::vector<ChipByte> bytes = {{0, 0x01, 0x00}, {1, 0x01, 0x04}, {2, 0x01, 0x00}};
    // For k = 4 to 7 this fills bytes 0x28, 0x2A, 0x2C and 0x2E. The value 0x03 sets the trunk bit
    // 0x02 together with the flow control bit 0x01, so the test can tell whether APPLY clears only
    // the former.
    for (unsigned k = 4; k < 8; ++k) bytes.push_back({0, 0x20 + 2 * k, 0x03});
    TrunkRig r(SwitchSetup(24).set(bytes));
    ASSERT_TRUE(r.start());
    r.run();
    EXPECT_EQ(r.console.textAt(8, 20, 5), On);
    r.applyWith({1});  // Trunk 2 off: no cell checked
    EXPECT_EQ(r.console.statusMessages(), okApply());
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const auto eeprom = r.chip(c);
        // The three chips must end up with the same value: 0x08 is set, and the 0x04 that only
        // chip 1 held does not survive.
        EXPECT_EQ(eeprom[0x01], 0x08);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(eeprom[0x20 + 2 * k] & 0x02, 0) << k;
            // Bit p of a mask stands for the port with index p across the whole unit, hence 8 * c
            // + k. Port index 10 (chip 1, k = 2) gets 0x00FFFBFF, which is all 24 ports without
            // itself.
            EXPECT_EQ(forwardMask(eeprom, k), 0x00FFFFFFu & ~(1u << (8 * c + k))) << k;
        }
        if (c == 0) {
            EXPECT_EQ(eeprom[0x28], 0x01);  // flow control of port 5 kept
        }
        EXPECT_EQ(sumWithChecksum(eeprom), 0);
    }
    EXPECT_EQ(r.trunks().trunkActive, 0);
    EXPECT_EQ(r.app.writer.renewChecksums(), ApplyOutcome::Ok) << "every bank holds what its chip now holds";
}

TEST(TrunkApply, TrunkOneOnSixteenPortsSeparatesItsMembers) {
    TrunkRig r(SwitchSetup(16));
    ASSERT_TRUE(r.start());
    r.applyWith({0});
    EXPECT_EQ(r.console.statusMessages(), okApply());
    const auto chip0 = r.chip(0), chip1 = r.chip(1);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The mask is 0x0000FFF0, stored most significant byte first. Members of a trunk do not
        // forward to each other, so all four low bits are clear and not just the port's own.
        const std::array<uint8_t, 4> expected = {0x00, 0x00, 0xFF, 0xF0};
        for (unsigned b = 0; b < 4; ++b) EXPECT_EQ(chip0[0x30 + 4 * k + b], expected[b]);
        EXPECT_EQ(chip0[0x20 + 2 * k], 0x02);
    }
    for (int p = 4; p < 16; ++p) {
        SCOPED_TRACE(p);
        const auto& eeprom = p < 8 ? chip0 : chip1;
        // Ports outside the trunk still reach all four of its members: port index 4 gets 0xFFEF.
        EXPECT_EQ(forwardMask(eeprom, p % 8), 0x0000FFFFu & ~(1u << p));
        EXPECT_EQ(eeprom[0x20 + 2 * (p % 8)], 0x00);
    }
    EXPECT_EQ(r.trunks().trunkActive, 1);
    EXPECT_EQ(r.trunks().trunkMember[3], 1);
    EXPECT_EQ(r.trunks().trunkMember[4], 0);
    // The next entry shows the trunk.
    r.run();
    EXPECT_EQ(r.console.textAt(6, 20, 5), On);
}

// With 8 ports the masks span only 0xFF. Trunk 2 holds indexes 4 to 7, so these get 0x0F, while
// port index 0 gets 0xFE.
TEST(TrunkApply, EightPortUnitWritesChipZeroOnly) {
    TrunkRig r(SwitchSetup(8));
    ASSERT_TRUE(r.start());
    r.sim.setTracing(true);
    r.applyWith({1});
    EXPECT_EQ(r.console.statusMessages(), okApply());
    const auto chip0 = r.chip(0);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const uint32_t partners = k >= 4 ? 0xF0u : 0x00u;
        EXPECT_EQ(forwardMask(chip0, k), 0xFFu & ~partners & ~(1u << k));
    }
    for (int bus = 1; bus <= 2; ++bus) {
        // Tracing was switched on after the start, so the trace holds only the traffic of the
        // APPLY visit. The range 0x20 to 0x4F covers the port bytes and the forwarding masks.
        const BusTrace trace = r.trace(bus);
        for (uint8_t a = 0x20; a <= 0x4F; ++a) EXPECT_EQ(trace.writesTo(a), 0u);
    }
    // The image's other banks keep zero masks.
    for (unsigned a = 0x30; a <= 0x4F; ++a) EXPECT_EQ(r.app.link.bank(1)[a], 0);
}

// The first port of group 1 is not a member, so the cell shows Off while ports 2 and 3 still carry
// the bit. APPLY works from the cells: with nothing toggled it writes the group as off and removes
// the two leftover bits.
TEST(TrunkApply, PartlyStoredGroupIsClearedByApply) {
    TrunkRig r(SwitchSetup(16).set({{0, 0x22, 0x02}, {0, 0x24, 0x02}}));
    ASSERT_TRUE(r.start());
    r.applyWith({});
    EXPECT_EQ(r.console.statusMessages(), okApply());
    EXPECT_EQ(r.chip(0)[0x22], 0x00);
    EXPECT_EQ(r.chip(0)[0x24], 0x00);
    EXPECT_EQ(forwardMask(r.chip(0), 1), 0x0000FFFDu);
}

// The failure shows the order of the steps. The VLAN store is emptied and the image and
// trunkMember take the new trunk before the write to chip 1 fails, and none of this is rolled
// back. The static MAC pass comes after the port writes, so it does not run and both destinations
// stay 8.
TEST(TrunkApply, FailedWriteReportsAndKeepsTheNewState) {
    TrunkRig r(SwitchSetup(16)
                   .writeProtect({1, 0x20, 0x2F})
                   .storedVlans({portSet({1, 2})})
                   .staticMacs({{8, 8, 0x09}}));
    ASSERT_TRUE(r.start());
    const uint32_t start = r.clock.secondsOfDay();
    r.applyWith({2}, "\t\r");  // Trunk 3 (chip 1), Yes in the dialog
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Applying.......", "Apply data fail !"}));
    EXPECT_GE(r.clock.secondsOfDay() - start, 2u);
    EXPECT_EQ(r.app.link.bank(1)[0x20] & 0x02, 0x02);
    EXPECT_EQ(r.trunks().trunkMember[8], 1);
    EXPECT_EQ(r.chip(3)[0], 0x00);  // the VLAN store stays cleared
    EXPECT_EQ(r.chip(0)[0x61], 8);  // no re-pointing after a failure
    EXPECT_EQ(r.chip(1)[0x61], 8);
}

// ---------------------------------------------------------------- the VLAN confirmation

const std::string OneVlanLine = "11" + std::string(30, '0') + "\r\n";

struct DialogCase {
    const char* name;
    bool vlanEeprom;
    std::vector<uint8_t> eepromBytes;  // from address 0 of the VLAN EEPROM
    const char* fileText;              // VLAN file, or nullptr
    const char* dialogKeys;            // nullptr: no dialog expected
    bool applied;
};

TEST(TrunkApply, AsksBeforeDiscardingStoredVlans) {
    const DialogCase cases[] = {
        {"no VLAN: no dialog, a stale entry behind the end is cleared too", true,
         {0, 0, 0, 0, 0x0F, 0, 0, 0}, nullptr, nullptr, true},
        {"one VLAN, Esc", true, {0x03, 0, 0, 0}, nullptr, "\x1b", false},
        {"one VLAN, Enter on No", true, {0x03, 0, 0, 0}, nullptr, "\r", false},
        {"one VLAN, Yes", true, {0x03, 0, 0, 0}, nullptr, "\t\r", true},
        {"two VLANs, Yes", true, {0x03, 0, 0, 0, 0x0C, 0, 0, 0}, nullptr, "\t\r", true},
        {"one VLAN in the file, Esc", false, {}, OneVlanLine.c_str(), "\x1b", false},
        {"one VLAN in the file, Yes", false, {}, OneVlanLine.c_str(), "\t\r", true},
        {"empty file: no dialog", false, {}, "", nullptr, true},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchSetup setup = SwitchSetup(16).vlanEeprom(c.vlanEeprom);
        // The VLAN EEPROM holds four bytes for a VLAN, and an all-zero entry ends the list. In the
        // first case bytes 0 to 3 are zero, so the 0x0F at address 4 is not seen as a VLAN and no
        // question is asked.
        for (size_t i = 0; i < c.eepromBytes.size(); ++i) setup.set(3, unsigned(i), c.eepromBytes[i]);
        TrunkRig r(setup);
        ASSERT_TRUE(r.start());
        if (c.fileText) writeFile(VlanFileName, c.fileText);
        // Taken after the start and after the VLAN file is written, so the comparisons for a
        // declined dialog measure the APPLY visit alone.
        const auto chip0 = r.chip(0), chip1 = r.chip(1);
        const auto vlanBefore = c.vlanEeprom ? r.chip(3) : std::array<uint8_t, 256>{};
        const Bank bank0 = r.app.link.bank(0);

        r.applyWith({0}, c.dialogKeys ? c.dialogKeys : "");
        if (c.applied) {
            EXPECT_EQ(r.console.statusMessages(), okApply());
            EXPECT_EQ(r.chip(0)[0x20], 0x02);
            EXPECT_EQ(r.chip(0)[0x01] & 0x08, 0x08);
            if (c.vlanEeprom) {
                // All 64 bytes have to be zero, not just the first entry, or an old entry would
                // come back into the list once something is stored in front of it.
                for (unsigned a = 0; a < 64; ++a) EXPECT_EQ(r.chip(3)[a], 0) << a;
            } else {
                EXPECT_TRUE(std::filesystem::exists(VlanFileName));
                // Clearing the file store leaves an empty file in place; the file is not deleted.
                EXPECT_EQ(std::filesystem::file_size(VlanFileName), 0u);
            }
            r.run(r.screens().vlanMapping);  // its table is filled on entry
            EXPECT_EQ(r.app.vlans.VlanTable[0][0], 0);
        } else {
            // The question comes before the first status message, so declining leaves no
            // "Applying......." behind either.
            EXPECT_TRUE(r.console.statusMessages().empty());
            EXPECT_EQ(r.chip(0), chip0);
            EXPECT_EQ(r.chip(1), chip1);
            if (c.vlanEeprom) {
                EXPECT_EQ(r.chip(3), vlanBefore);
            }
            if (c.fileText) {
                EXPECT_EQ(fileContents(VlanFileName), c.fileText);
            }
            EXPECT_EQ(r.app.link.bank(0), bank0);
            // The cell and trunkMember are separate: toggling changes only the cell, and
            // trunkMember follows when APPLY goes ahead. After a declined dialog the cell is On
            // while the member flag is still 0.
            EXPECT_EQ(r.trunks().trunkMember[0], 0);
            // The trunk screen is back, the cell as the user left it.
            EXPECT_EQ(r.console.textAt(10, 26, 31), "Trunk 3 -- Port  9, 10, 11, 12 ");
            EXPECT_EQ(r.console.textAt(12, 26, 31), "Trunk 4 -- Port 13, 14, 15, 16 ");
            EXPECT_EQ(r.console.textAt(6, 20, 5), On);
            EXPECT_TRUE(highlighted(r.console, 24, 50));
        }
    }
}

// No is selected when the dialog opens, so a second Enter pressed by habit on APPLY keeps the
// VLANs.
TEST(TrunkApply, DialogOpensOnNo) {
    TrunkRig r(SwitchSetup(24).storedVlans({portSet({1})}));
    ASSERT_TRUE(r.start());
    r.applyWith({}, "", false);  // the keys end inside the dialog
    MemoryConsole& con = r.console;
    EXPECT_EQ(con.textAt(9, 10, 64), std::string(64, '*'));
    EXPECT_EQ(con.textAt(11, 10, 64), "* If you apply trunking data, system will reset VLAN setting.  *");
    EXPECT_EQ(con.textAt(12, 10, 48), "* Are you sure you want to apply ?" + std::string(14, ' '));
    EXPECT_EQ(con.textAt(12, 58, 2), "No");
    EXPECT_EQ(con.textAt(12, 63, 3), "Yes");
    EXPECT_TRUE(highlighted(con, 12, 58));
    EXPECT_FALSE(highlighted(con, 12, 63));
    EXPECT_EQ(con.textAt(14, 10, 64), std::string(64, '*'));
    EXPECT_TRUE(con.statusMessages().empty());
}

// ---------------------------------------------------------------- static MAC destinations

TEST(TrunkStaticMac, EntriesFollowTheTrunkOfTheirPort) {
    // Port 6 pointing at itself, port 1 at itself, port 10 at a trunk it is not in.
    TrunkRig r(SwitchSetup(16).staticMacs({{5, 5, 0x06}, {0, 0, 0x01}, {9, 0x22, 0x0A}}));
    ASSERT_TRUE(r.start());

    r.applyWith({1});  // Trunk 2: ports 5..8
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const auto eeprom = r.chip(c);
        // A destination of 0x20 + g means trunk g, counted from 0, and a smaller value is a port
        // index. Port index 5 is in group 5 / 4 = 1, which gives 0x21. Port index 9 is in no
        // trunk, so its stored 0x22 falls back to 0x09. Entries are 8 bytes apart, hence 0x61,
        // 0x69 and 0x71.
        EXPECT_EQ(eeprom[0x61], 0x21);
        EXPECT_EQ(eeprom[0x69], 0x00);
        EXPECT_EQ(eeprom[0x71], 0x09);
        EXPECT_EQ(sumWithChecksum(eeprom), 0);  // outside the checksummed range
        EXPECT_EQ(r.app.link.bank(c), eeprom) << "the image keeps in step with the re-pointed entries";
    }

    // Apply again with Trunk 2 kept: the entry that is already right is not written.
    r.sim.setTracing(true);
    r.applyWith({});
    for (int c = 0; c < 2; ++c) EXPECT_EQ(r.trace(c).writesTo(0x61), 0u);
    EXPECT_EQ(r.chip(0)[0x61], 0x21);

    // Trunk 2 removed: back to the port.
    r.sim.clearTrace();
    // The cell shows On from the previous APPLY, so the same keys now switch Trunk 2 off.
    r.applyWith({1});
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(r.chip(c)[0x61], 0x05);
        EXPECT_EQ(r.trace(c).writesTo(0x61), 1u);
    }
}

// A destination byte that does not take the new trunk fails the APPLY: the
// entry would still send the address to the port alone.
TEST(TrunkStaticMac, ADestinationThatDoesNotTakeFailsTheApply) {
    TrunkRig r(SwitchSetup(16).staticMacs({{5, 5, 0x06}}).writeProtect({1, 0x61, 0x61}));
    ASSERT_TRUE(r.start());
    r.applyWith({1});  // Trunk 2: ports 5..8
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Applying.......", "Apply data fail !"}));
    // Chip 0 took its new destination before chip 1 refused, and it keeps it: a failed pass leaves
    // the chips different.
    EXPECT_EQ(r.chip(0)[0x61], 0x21);
    EXPECT_EQ(r.chip(1)[0x61], 0x05);
}

struct RepointCase {
    const char* name;
    std::vector<int> members;  // port indexes in trunks
    // Byte 0x5F of the chip, which is 0x5F + 8 * the number of entries: 0x5F means none, 0x67 one
    // and 0x6F two.
    uint8_t chip0Marker, chip1Marker;
    std::vector<MacEntry> entries;
    std::vector<uint8_t> chip0Destinations, chip1Destinations;
};

// The pass is run alone here. An empty table on chip 0 also leaves chip 1 untouched, although chip
// 1's marker announces entries. With marker 0x67 only the first entry changes: the second keeps 2
// even though port index 2 is a member and would otherwise get 0x20.
TEST(TrunkStaticMac, RepointingPassOverEveryChip) {
    const RepointCase cases[] = {
        {"member port gets its group, others their port", {12, 13, 14, 15}, 0x6F, 0x6F,
         {{13, 13, 1}, {2, 0x20, 1}}, {0x23, 0x02}, {0x23, 0x02}},
        {"a chip without entries ends the pass", {12, 13, 14, 15}, 0x5F, 0x6F,
         {{13, 13, 1}, {2, 0x20, 1}}, {13, 0x20}, {13, 0x20}},
        {"a count byte below the table means no entries", {0, 1, 2, 3}, 0x20, 0x6F,
         {{1, 1, 1}}, {1}, {1}},
        {"only the counted entries", {0, 1, 2, 3}, 0x67, 0x67, {{1, 1, 1}, {2, 2, 1}}, {0x20, 2}, {0x20, 2}},
        {"a port byte beyond every model is left alone", {}, 0x67, 0x67, {{40, 0x20, 1}}, {0x20}, {0x20}},
    };
    for (const RepointCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The markers are set after staticMacs so that they replace the count that belongs to the
        // entries.
        TrunkRig r(SwitchSetup(16).staticMacs(c.entries).set(0, 0x5F, c.chip0Marker).set(1, 0x5F, c.chip1Marker));
        ASSERT_TRUE(r.start());
        // Membership is put straight into trunkMember while the chips hold no trunk bits, so the
        // results show that the pass decides from trunkMember.
        r.trunks().trunkMember.fill(0);
        for (int p : c.members) r.trunks().trunkMember[p] = 1;
        r.trunks().fixStaticMacDestinations();
        for (size_t i = 0; i < c.chip0Destinations.size(); ++i) {
            EXPECT_EQ(r.chip(0)[0x61 + 8 * i], c.chip0Destinations[i]) << i;
            EXPECT_EQ(r.chip(1)[0x61 + 8 * i], c.chip1Destinations[i]) << i;
            for (int chip = 0; chip < 2; ++chip)
                EXPECT_EQ(r.app.link.bank(chip)[0x61 + 8 * i], r.chip(chip)[0x61 + 8 * i]) << "image, chip " << chip;
        }
    }
}

// The VLAN EEPROM stops answering before the APPLY has emptied it: in the
// load before the question, or in the clear and its read-back. The trunks
// would go with VLANs still stored: nothing goes to the chips, the APPLY
// failed, and no VLAN file takes the store's place.
TEST(TrunkApply, AVlanEepromThatStopsAnsweringFailsBeforeTheChips) {
    const SwitchSetup setup = SwitchSetup(16).storedVlans({portSet({1, 2})});
    const auto apply = [](Rig& r) {
        Screen& screen = r.screens().trunkPorts;
        r.run(screen, " " + repeat('\t', screen.itemCount - 2) + "\r\t\r\x1b");  // trunk 1, APPLY, Yes
    };
    // A first run without a fault records when each operation on the VLAN bus happens. The runs
    // below repeat the same setup, start and keys, so a fault placed by access count hits the same
    // operation.
    WatchedRig clean(setup);
    clean.sim.setTracing(true);
    ASSERT_TRUE(clean.start());
    // Operations up to here belong to the start and are left out of bus3, so that nth counts from
    // the screen's own load.
    const uint64_t from = clean.accesses;
    apply(clean);
    ASSERT_EQ(clean.console.statusMessages(), okApply());
    std::vector<WatchedRig::TimedOp> bus3;
    for (const WatchedRig::TimedOp& t : clean.timedOps(chipmap::VlanBus))
        if (t.at > from) bus3.push_back(t);
    // Finds the n-th matching operation, counted from 0. The decrement stands last in the
    // condition, so n goes down only when direction and address both match.
    const auto nth = [&](bool write, uint8_t address, int n) -> uint64_t {
        for (const WatchedRig::TimedOp& t : bus3)
            if (t.op.write == write && t.op.address == address && n-- == 0) return t.at;
        ADD_FAILURE() << "no such operation";
        return 0;
    };
    // Bus 3 from the screen's start: its load, the APPLY's load, the clear.
    const struct {
        const char* name;
        // Number of accesses, counted from the rig's creation and not from the visit, after which
        // the fault sets in. Subtracting 40 moves it to shortly before the read it is aimed at.
        uint64_t strikeAfter;
    } points[] = {
        {"before the APPLY's load", nth(false, 0xAA, 2) - 40},
        {"in the clear", nth(true, 0x10, 0)},
        {"in the clear's read-back", nth(false, 0x20, 0)},
    };
    for (bool cablePulled : {true, false}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(cablePulled ? "cable pulled " : "SDA held low ") + p.name);
            SwitchSetup struck = setup;
            if (cablePulled)
                struck.cablePulledAfter(p.strikeAfter);
            else
                struck.sdaLowAfter(p.strikeAfter);
            TrunkRig r(struck);
            ASSERT_TRUE(r.start());
            const Eeproms before = r.sim.state().buses;
            apply(r);
            // "Applying......." is missing, unlike after a failed chip write: the VLAN store has
            // to be emptied successfully before that stage begins.
            EXPECT_EQ(r.console.statusMessages(), std::vector<std::string>{"Apply data fail !"});
            const Eeproms after = r.sim.state().buses;
            for (int chip = 0; chip < 2; ++chip) EXPECT_EQ(*after[chip], *before[chip]) << "chip " << chip;
            EXPECT_FALSE(std::filesystem::exists(VlanFileName)) << "no VLAN file instead";
        }
    }
}

}  // namespace
}  // namespace morvale::testing
