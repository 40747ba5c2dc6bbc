// Checksum renewal and verification, and the writing of whole images (the
// factory defaults' write-back).
#include <gtest/gtest.h>

#include <numeric>

#include "rig/Rig.h"

namespace morvale::testing {
namespace {

uint8_t sum(const std::array<uint8_t, 256>& bank, int last) {
    return static_cast<uint8_t>(std::accumulate(bank.begin(), bank.begin() + last + 1, 0u));
}

// Sets bytes 0x00..0x5D of `bank` so that they add up to `target` (mod 256).
void makeSum(std::array<uint8_t, 256>& bank, uint8_t target) {
    bank[0x10] = 0;
    bank[0x10] = static_cast<uint8_t>(target - sum(bank, 0x5D));
}

TEST(Checksum, IsTheTwosComplementOfWhatTheChipHolds) {
    struct Case {
        uint8_t sum;
        uint8_t checksum;
    };
    const Case cases[] = {{0x37, 0xC9}, {0x00, 0x00}, {0x01, 0xFF}, {0xFF, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE("sum " + std::to_string(c.sum));
        SimState s = SwitchSetup(16).state();
        for (int chip = 0; chip < 2; ++chip) makeSum(*s.buses[chip], static_cast<uint8_t>(c.sum + chip));
        Rig t(s);
        ASSERT_TRUE(t.app.startLink(0x378, nullptr));
        // The image disagrees with chip 0: the chips' bytes count for the
        // checksum, and the verification reports that the chip does not
        // hold what the image says.
        t.app.link.images.ConfigImage[0][0x20] ^= 0x5A;
        EXPECT_EQ(t.app.writer.renewChecksums(), ApplyOutcome::Failed);
        for (int chip = 0; chip < 2; ++chip) {
            const uint8_t expected = static_cast<uint8_t>(c.checksum - chip);
            EXPECT_EQ(t.chip(chip)[0x5E], expected) << "chip " << chip;
            EXPECT_EQ(t.app.link.images.ConfigImage[chip][0x5E], expected) << "chip " << chip;
            EXPECT_EQ(sumWithChecksum(t.chip(chip)), 0);
        }
        t.app.link.images.ConfigImage[0][0x20] ^= 0x5A;
        EXPECT_EQ(t.app.writer.renewChecksums(), ApplyOutcome::Ok);
    }
}

TEST(Checksum, ADeadBusDoesNotVerify) {
    // Chip 1 holds a change that its checksum does not cover yet.
    SimState s = SwitchSetup(16).state();
    (*s.buses[1])[0x20] = 0x01;
    uint64_t startUp = 0;
    {
        Rig measure(s);
        ASSERT_TRUE(measure.app.startLink(0x378, nullptr));
        const SimState after = measure.sim.state();
        startUp = after.portReads + after.portWrites;
    }
    struct Case {
        const char* name;
        bool cablePulled;  // else SDA held low: every byte reads 0x00, and zeros sum to 0
    };
    const Case cases[] = {{"cable pulled", true}, {"SDA held low", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState faulty = s;
        (c.cablePulled ? faulty.cablePulledAfter : faulty.sdaLowAfter) = startUp;  // dies as the update starts
        Rig t(faulty);
        ASSERT_TRUE(t.app.startLink(0x378, nullptr));
        EXPECT_EQ(t.app.writer.renewChecksums(), ApplyOutcome::Failed);
        EXPECT_NE(sumWithChecksum(t.chip(1)), 0) << "chip 1 kept its stale checksum";
    }
}

TEST(Checksum, VerificationFailsWhenAChecksumDoesNotReachTheChip) {
    struct Case {
        int protectedChip;
        int chipsChecked;  // chips whose 0x00..0x5E were read in the verification pass
    };
    // A failing chip 0 stops the verification before chip 1.
    const Case cases[] = {{0, 1}, {1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("write-protected chip " + std::to_string(c.protectedChip));
        SimState s = SwitchSetup(16).state();
        for (int chip = 0; chip < 2; ++chip) makeSum(*s.buses[chip], 0x37);
        (*s.buses[c.protectedChip])[0x5E] = 0x00;  // stale
        s.writeProtect.push_back({static_cast<uint8_t>(c.protectedChip), 0x5E, 0x5E});
        Rig t(s);
        ASSERT_TRUE(t.app.startLink(0x378, nullptr));
        t.sim.setTracing(true);
        EXPECT_EQ(t.app.writer.renewChecksums(), ApplyOutcome::Failed);
        EXPECT_EQ(t.chip(c.protectedChip)[0x5E], 0x00);
        // The other chip got its checksum all the same.
        const int other = 1 - c.protectedChip;
        EXPECT_EQ(t.chip(other)[0x5E], 0xC9);
        for (int chip = 0; chip < 2; ++chip) {
            const BusTrace trace = t.trace(chip);
            const size_t expected = 0x5E + (chip < c.chipsChecked ? 0x5F : 0);  // 94 (+ 95)
            EXPECT_EQ(trace.reads(), expected) << "chip " << chip;
            EXPECT_EQ(trace.writesTo(0x5E), 1u);
        }
    }
}

// A 16-port switch whose chips hold settings other than the defaults.
SimState customisedSwitch(bool vlanEeprom) {
    SimState s = SwitchSetup(16)
                     .vlanEeprom(vlanEeprom)
                     .setInEveryChip(0x02, 0x40)
                     .setInEveryChip(0x22, 0x01)
                     .setInEveryChip(0x70, 0x99)
                     .state();
    if (vlanEeprom)
        for (int i = 0; i < 256; ++i) (*s.buses[3])[i] = static_cast<uint8_t>(i + 1);
    return s;
}

TEST(WriteImages, EveryChipTakesTheDefaultsAndTheImageFollows) {
    Rig t(customisedSwitch(true));
    ASSERT_TRUE(t.app.startLink(0x378, nullptr));
    const auto vlanBefore = t.chip(3);
    EXPECT_EQ(t.app.writer.writeImages(t.app.link.images.DefaultImage), ApplyOutcome::Ok);
    for (int chip = 0; chip < 2; ++chip) {
        SCOPED_TRACE("chip " + std::to_string(chip));
        const auto eeprom = t.chip(chip);
        Bank expected = t.app.link.images.DefaultImage[chip];
        expected[0x5E] = eeprom[0x5E];
        EXPECT_EQ(eeprom, expected);
        EXPECT_EQ(sumWithChecksum(eeprom), 0);
        EXPECT_EQ(t.app.link.images.ConfigImage[chip], eeprom) << "the image mirrors the chip, checksum included";
    }
    EXPECT_EQ(t.app.link.images.ConfigImage[2], Bank{});
    EXPECT_EQ(t.chip(3), vlanBefore) << "the VLAN EEPROM is the VLAN store's, not the chips'";
}

TEST(WriteImages, ADifferenceInChip1LeavesTheWholeImageAsItWas) {
    SimState s = customisedSwitch(true);
    s.writeProtect.push_back({1, 0x02, 0x02});  // chip 1 keeps its aging time
    Rig t(s);
    ASSERT_TRUE(t.app.startLink(0x378, nullptr));
    const Image before = t.app.link.images.ConfigImage;
    EXPECT_EQ(t.app.writer.writeImages(t.app.link.images.DefaultImage), ApplyOutcome::Failed);

    // Chip 0 was written correctly, yet bank 0 keeps the old settings.
    EXPECT_EQ(t.chip(0)[0x02], t.app.link.images.DefaultImage[0][0x02]);
    EXPECT_EQ(t.chip(1)[0x02], 0x40);
    EXPECT_EQ(t.app.link.images.ConfigImage, before);
    for (int chip = 0; chip < 2; ++chip)
        EXPECT_EQ(sumWithChecksum(t.chip(chip)), 0) << "checksums are renewed even after a difference";
}

TEST(WriteImages, NothingGoesOnBus3) {
    for (bool vlanEeprom : {true, false}) {
        SCOPED_TRACE(vlanEeprom ? "VLAN EEPROM" : "no VLAN EEPROM");
        Rig t(customisedSwitch(vlanEeprom));
        ASSERT_TRUE(t.app.startLink(0x378, nullptr));
        t.sim.setTracing(true);
        EXPECT_EQ(t.app.writer.writeImages(t.app.link.images.DefaultImage), ApplyOutcome::Ok);
        EXPECT_TRUE(t.trace(3).events().empty());
    }
}

TEST(WriteImages, AChecksumThatCannotBeWrittenIsAFailure) {
    // Every default byte reads back equal, but the chip keeps a checksum that
    // does not match them: the chip would reject its EEPROM.
    SimState s = SwitchSetup(8).state();
    s.writeProtect.push_back({0, 0x5E, 0x5E});
    Rig t(s);
    ASSERT_TRUE(t.app.startLink(0x378, nullptr));
    Bank& defaults = t.app.link.images.DefaultImage[0];
    defaults[0x02] = 0x20;                 // other than the chip's, so the checksum must change
    defaults[0x5E] = t.chip(0)[0x5E];  // equal to the checksum the chip keeps
    const Image before = t.app.link.images.ConfigImage;
    EXPECT_EQ(t.app.writer.writeImages(t.app.link.images.DefaultImage), ApplyOutcome::Failed);
    EXPECT_EQ(t.chip(0)[0x02], 0x20);
    EXPECT_NE(sumWithChecksum(t.chip(0)), 0);
    EXPECT_EQ(t.app.link.images.ConfigImage, before) << "a failed reset leaves the image as it was";
}

}  // namespace
}  // namespace morvale::testing
