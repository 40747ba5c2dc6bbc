// Factory Reset and System Reset behind their confirmation screens.
#include <gtest/gtest.h>

#include <filesystem>

#include "rig/Rig.h"
#include "rig/WatchedRig.h"
#include "platform/Termination.h"

namespace morvale::testing {
namespace {

// The utility on a switch, with the reset screens at hand.
struct ResetRig : Rig {
    using Rig::Rig;
    // Yes on the Factory Reset screen.
    void factoryReset() { run(screens().factoryReset, "\t\r"); }
    // The Yes callback alone, without the screen start's refresh before it.
    void factoryResetCallback() { app.resets.factoryReset(screens().factoryReset, nullptr); }
};

TEST(FactoryReset, WritesTheDefaultsAndClearsTheScreensState) {
    // A switch far from its defaults: flow control, a trunk, odd masks, a static MAC table.
    SwitchSetup setup = SwitchSetup(16)
                            .set({{0, 0x20, 0x03}, {1, 0x2E, 0x01}, {0, 0x33, 0x00}, {1, 0x02, 0x33}})
                            .staticMacs({{3, 3, 0x44}});
    for (unsigned a = 0; a < 8; ++a) setup.set(3, a, static_cast<uint8_t>(a + 1));
    ResetRig r(setup);
    ASSERT_TRUE(r.start());
    r.app.ports.portPage = 1;
    r.app.vlans.VlanTable[15][3] = 1;
    const uint32_t start = r.clock.secondsOfDay();

    r.factoryResetCallback();
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Factory reset ......", "OK !"}));
    EXPECT_GE(r.clock.secondsOfDay() - start, 2u);
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));

    const Image& defaults = r.app.link.images.DefaultImage;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const auto eeprom = r.chip(c);
        for (unsigned a = 0; a < 256; ++a) {
            if (a == 0x5E) continue;
            EXPECT_EQ(eeprom[a], defaults[c][a]) << a;
        }
        EXPECT_EQ(sumWithChecksum(eeprom), 0);
        // The image holds the bytes read back before the checksum renewal.
        for (unsigned a = 0; a < 256; ++a)
            if (a != 0x5E) {
                EXPECT_EQ(r.app.link.bank(c)[a], defaults[c][a]) << a;
            }
    }
    for (unsigned a = 0; a < 64; ++a) EXPECT_EQ(r.chip(3)[a], 0) << a;
    EXPECT_EQ(r.app.ports.portPage, 0);
    EXPECT_EQ(r.app.vlans.VlanTable[15][3], 0);
    // The screens were refreshed: no trunk left.
    EXPECT_EQ(r.app.trunks.trunkMember[0], 0);
    EXPECT_EQ(r.screens().trunkPorts.items[0].value.text, "<   >");
}

TEST(FactoryReset, KeepsTheSwitchsOwnVersionByte) {
    ResetRig r(SwitchSetup(24).set({{0, 0x5D, 0xA2}, {1, 0x5D, 0xA0}, {2, 0x5D, 0xA0}}));
    ASSERT_TRUE(r.start());
    r.factoryReset();
    EXPECT_EQ(r.console.statusMessages().back(), "OK !");
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(r.chip(c)[0x5D], 0xA2);
        EXPECT_EQ(r.app.link.bank(c)[0x5D], 0xA2);
        EXPECT_EQ(sumWithChecksum(r.chip(c)), 0);
    }
}

TEST(FactoryReset, ReadBackFailureOnChipOneLeavesTheImageUnchanged) {
    // Chip 1 holds a byte the defaults do not have, and it cannot be written.
    ResetRig r(SwitchSetup(16)
                   .set({{0, 0x20, 0x01}, {1, 0x10, 0x77}})
                   .writeProtect({1, 0x10, 0x10})
                   .storedVlans({0x0F0F0F0F}));  // bytes 0 to 3 of the VLAN EEPROM 0x0F
    ASSERT_TRUE(r.start());
    r.app.ports.portPage = 1;
    const Image before = r.app.link.images.ConfigImage;
    r.app.vlans.VlanTable[0][5] = 1;
    r.app.vlans.VlanTable[16][5] = 1;
    const uint32_t start = r.clock.secondsOfDay();

    r.factoryResetCallback();
    EXPECT_EQ(r.console.statusMessages(), (std::vector<std::string>{"Factory reset ......", "Factory reset fail !"}));
    EXPECT_GE(r.clock.secondsOfDay() - start, 2u);
    EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
    // No read-back byte reaches the image; only the checksum bytes follow
    // the chips, renewed by the checksum update.
    for (int c = 0; c < 4; ++c)
        for (unsigned a = 0; a < 256; ++a)
            if (a != 0x5E) {
                EXPECT_EQ(r.app.link.bank(c)[a], before[c][a]) << c << " " << a;
            }
    // Chip 0 was written all the same; the Port Configuration page stays.
    EXPECT_EQ(r.chip(0)[0x20], 0x00);
    EXPECT_EQ(r.chip(1)[0x10], 0x77);
    for (unsigned a = 0; a < 64; ++a) EXPECT_EQ(r.chip(3)[a], 0) << "the VLAN EEPROM's list is emptied all the same";
    EXPECT_EQ(r.app.ports.portPage, 1);
    // Rows 0..15 of the VLAN table are cleared whatever the outcome.
    EXPECT_EQ(r.app.vlans.VlanTable[0][5], 0);
    EXPECT_EQ(r.app.vlans.VlanTable[16][5], 1);
}

struct StoreCase {
    const char* name;
    bool vlanEeprom;
};

TEST(FactoryReset, ClearsTheVlanStore) {
    const StoreCase cases[] = {{"VLAN EEPROM", true}, {"VLAN file", false}};
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchSetup setup = SwitchSetup(24).vlanEeprom(c.vlanEeprom);
        if (c.vlanEeprom)
            for (unsigned a = 0; a < 12; ++a) setup.set(3, a, static_cast<uint8_t>(0x11 * (a % 4 + 1)));
        ResetRig r(setup);
        ASSERT_TRUE(r.start());
        if (!c.vlanEeprom)
            writeFile(VlanFileName,
                      "11110000" + std::string(24, '0') + "\r\n" + "00001111" + std::string(24, '0') + "\r\n");
        // The VLAN Mapping screen shows VLAN 1 before the reset.
        r.run(r.screens().vlanMapping);
        EXPECT_EQ(r.app.vlans.VlanTable[0][0], 1);

        r.factoryReset();
        EXPECT_EQ(r.console.statusMessages().back(), "OK !");
        if (c.vlanEeprom) {
            for (unsigned a = 0; a < 64; ++a) EXPECT_EQ(r.chip(3)[a], 0) << a;
        } else {
            EXPECT_TRUE(std::filesystem::exists(VlanFileName));
            EXPECT_EQ(std::filesystem::file_size(VlanFileName), 0u);
        }
        for (int row = 0; row < 16; ++row)
            for (int p = 0; p < 32; ++p) EXPECT_EQ(r.app.vlans.VlanTable[row][p], 0);
        r.run(r.screens().vlanMapping);
        EXPECT_EQ(r.screens().vlanMapping.items[1].value.text, "<   >");
        EXPECT_EQ(r.app.vlans.lastVlan, 0);
    }
}

// The VLAN EEPROM stops answering once every chip has read back its
// defaults: before or in the write-back's clear of the VLAN list, or in
// the store's clear after it. Its VLANs may still be there, which the
// default masks do not implement: the reset failed, and no VLAN file takes
// the store's place.
TEST(FactoryReset, AVlanEepromThatStopsAnsweringFailsTheReset) {
    const SwitchSetup setup = SwitchSetup(16).storedVlans({portSet({1, 2}), portSet({3, 4, 5})});
    WatchedRig clean(setup);
    clean.sim.setTracing(true);
    ASSERT_TRUE(clean.start());
    const uint64_t resetFrom = clean.accesses;
    clean.run(clean.screens().factoryReset, "\t\r");
    ASSERT_EQ(clean.console.statusMessages(), (std::vector<std::string>{"Factory reset ......", "OK !"}));
    // Bus 3 during the reset: the screen's load, then the write-back's
    // presence test and clear, then the store's presence test, clear and
    // read-back, then the refresh.
    std::vector<WatchedRig::TimedOp> bus3;
    for (const WatchedRig::TimedOp& t : clean.timedOps(chipmap::VlanBus))
        if (t.at > resetFrom) bus3.push_back(t);
    const auto nth = [&](bool write, uint8_t address, int n) -> uint64_t {
        for (const WatchedRig::TimedOp& t : bus3)
            if (t.op.write == write && t.op.address == address && n-- == 0) return t.at;
        ADD_FAILURE() << "no such operation";
        return 0;
    };
    const struct {
        const char* name;
        uint64_t strikeAfter;
    } points[] = {
        {"before the write-back's presence test", nth(false, 0xAA, 1) - 40},
        {"in the write-back's clear", nth(true, 0x08, 0)},
        {"before the store's presence test", nth(false, 0xAA, 3) - 40},
        {"in the store's clear", nth(true, 0x30, 1)},
        {"in the store's read-back", nth(false, 0x3F, 1)},
    };
    for (bool cablePulled : {true, false}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(cablePulled ? "cable pulled " : "SDA held low ") + p.name);
            SwitchSetup struck = setup;
            if (cablePulled)
                struck.cablePulledAfter(p.strikeAfter);
            else
                struck.sdaLowAfter(p.strikeAfter);
            ResetRig r(struck);
            ASSERT_TRUE(r.start());
            r.factoryReset();
            EXPECT_EQ(r.console.statusMessages(),
                      (std::vector<std::string>{"Factory reset ......", "Factory reset fail !"}));
            EXPECT_FALSE(std::filesystem::exists(VlanFileName)) << "no VLAN file instead";
        }
    }
}

TEST(SystemReset, PulsesTheResetLineAndEndsTheProgram) {
    ResetRig r(SwitchSetup(16));
    ASSERT_TRUE(r.start());
    const uint64_t releases = r.sim.state().resetReleases;
    const uint32_t start = r.clock.secondsOfDay();
    r.console.pushKeys("\t\r");
    try {
        r.run(r.screens().systemReset);
        FAIL() << "System Reset returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
        EXPECT_TRUE(exit.switchReleased);
    }
    EXPECT_EQ(r.sim.state().resetReleases, releases + 1);
    EXPECT_EQ(r.sim.state().resetLine, 1);
    EXPECT_GE(r.clock.secondsOfDay() - start, 1u);
    EXPECT_EQ(r.console.statusMessages(), std::vector<std::string>{"System reset ......"});
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(r.console.rowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(r.console.cursorShape(), CursorUnderline);
    EXPECT_EQ(r.console.backColor(), 0);
    EXPECT_EQ(r.console.textColor(), 7);
    EXPECT_FALSE(r.console.blinking());
}

TEST(SystemReset, StillPulsesWhenNoBusAnswers) {
    // A cable whose two-wire buses have no device on them.
    SimState state = SwitchSetup(16).state();
    for (auto& bus : state.buses) bus.reset();
    state.resetLine = 0;
    Rig rig(std::move(state));
    rig.console.writeText("left over");
    try {
        rig.app.resets.systemReset(rig.app.catalogue.systemReset, nullptr);
        FAIL() << "System Reset returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
        EXPECT_TRUE(exit.switchReleased);
    }
    EXPECT_EQ(rig.sim.state().resetReleases, 1u);
    EXPECT_EQ(rig.sim.state().resetLine, 1);
    EXPECT_EQ(rig.console.rowText(1), std::string(80, ' '));
    EXPECT_EQ(rig.console.cursorShape(), CursorUnderline);
}

}  // namespace
}  // namespace morvale::testing
