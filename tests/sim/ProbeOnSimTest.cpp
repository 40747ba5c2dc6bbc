// The program's start-up probe against simulated switches of every model:
// the simulator's lines, status bits and devices are what the probe expects.
#include <gtest/gtest.h>

#include "rig/Rig.h"

namespace morvale {
namespace {

using testing::Rig;
using testing::SwitchSetup;

TEST(ProbeOnSimulator, LoadsEveryChipAndLeavesTheSwitchInReset) {
    struct Case {
        int ports;
        uint8_t lastChip;
    };
    for (const Case& c : {Case{8, 0}, Case{16, 1}, Case{24, 2}}) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports");
        Rig rig(SwitchSetup(c.ports));
        ASSERT_TRUE(rig.app.startLink(0x378, nullptr)) << rig.errors.str();
        EXPECT_EQ(rig.app.link.lastChip(), c.lastChip);
        const SimState s = rig.sim.state();
        for (int chip = 0; chip <= c.lastChip; ++chip)
            EXPECT_EQ(rig.app.link.images.ConfigImage[chip], *s.buses[chip]) << "chip " << chip;
        EXPECT_EQ(s.resetLine, 0);
        EXPECT_EQ(s.runningAccesses, 0u);
        EXPECT_EQ(s.abortedTransactions, 0u);
        EXPECT_EQ((*s.buses[0])[0xF8], 0x00) << "the scratch byte is put back";
    }
}

// EEPROMs that take up to 10 ms (some 24C02s) or longer for a write cycle:
// the cable test waits for the scratch byte's write to end before reading
// it back.
TEST(ProbeOnSimulator, SlowWriteCyclesPassTheCableTest) {
    for (uint32_t cycleUs : {5'000u, 10'000u, 15'000u}) {
        SCOPED_TRACE(std::to_string(cycleUs) + " us");
        Rig rig(SwitchSetup().writeCycle(0, cycleUs));
        EXPECT_TRUE(rig.app.startLink(0x378, nullptr));
        EXPECT_EQ(rig.errors.str(), "");
        EXPECT_EQ((*rig.sim.state().buses[0])[0xF8], 0x00) << "the scratch byte is put back";
    }
}

TEST(ProbeOnSimulator, SwitchOnAnotherBaseIsFoundOrReportedMissing) {
    Rig found(SwitchSetup().portBase(0x278));
    EXPECT_TRUE(found.app.startLink(0x378, nullptr)) << found.errors.str();
    EXPECT_EQ(found.app.link.port.portBase(), 0x278);

    Rig missing(SwitchSetup().portBase(0x3F8));
    EXPECT_FALSE(missing.app.startLink(0x378, nullptr));
    EXPECT_EQ(missing.errors.str(), "Error : parallel port fail !\n");
    EXPECT_EQ(missing.sim.state().portReads, 0u) << "nothing reached the cable";
}

}  // namespace
}  // namespace morvale
