// The EEPROM writer handed whole images: the bytes that differ from what the
// chips hold, written alone with the checksum renewed, and each changed chip
// read back whole.
#include "rig/Rig.h"

namespace morvale::testing {
namespace {

TEST(EepromWriterDifferences, WritesOnlyWhatDiffersAndReadsBackTheChipsItChanged) {
    const struct {
        const char* name;
        std::vector<WriteProtect> protect;
        ApplyOutcome outcome;
        int differing;  // on chip 1
    } cases[] = {
        {"every byte takes", {}, ApplyOutcome::Ok, 0},
        {"a byte is kept", {{1, 0x70, 0x70}}, ApplyOutcome::Failed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(SwitchSetup(24).writeProtect(c.protect));
        ASSERT_TRUE(rig.start());
        SwitchLink& link = rig.app.link;
        // Chip 1 is to hold one checksummed byte and one past the checksum
        // otherwise; chips 0 and 2 as they are.
        Image wanted = link.images.ConfigImage;
        wanted[1][0x22] ^= 0x01;
        wanted[1][0x70] = 0xAB;
        const uint8_t checksum = layout::checksumOf(wanted[1]);

        std::vector<ChipChanges> chips = rig.app.writer.differences(wanted);
        ASSERT_EQ(chips.size(), 3u);
        EXPECT_TRUE(chips[0].changes.empty());
        EXPECT_TRUE(chips[2].changes.empty());
        ASSERT_EQ(chips[1].changes.size(), 3u) << "the two bytes and the checksum they change";
        EXPECT_EQ(chips[1].changes[1].at, layout::Checksum);
        EXPECT_EQ(chips[1].changes[1].to, checksum);

        rig.sim.setTracing(true);
        EXPECT_EQ(rig.app.writer.writeDifferences(chips), c.outcome);

        EXPECT_TRUE(rig.trace(0).ops().empty()) << "an unchanged chip is not touched";
        EXPECT_TRUE(rig.trace(2).ops().empty());
        const BusTrace chip1 = rig.trace(1);
        EXPECT_EQ(chip1.addressesWritten(), (std::vector<uint8_t>{0x22, 0x70, 0x5E}));
        EXPECT_EQ(chip1.reads(), 0x5Eu + 256u) << "the checksum summed, then the whole chip read back";
        EXPECT_EQ(chips[1].written, 3);
        EXPECT_EQ(chips[1].outcome, c.outcome);
        EXPECT_EQ(chips[1].differing, c.differing);
        if (c.differing) {
            EXPECT_EQ(chips[1].firstDiffering, EepromAddress{0x70});
        }
        EXPECT_EQ(rig.chip(1)[0x5E], checksum);
        Bank expected = wanted[1];
        expected[0x5E] = checksum;
        EXPECT_EQ(link.bank(1), expected) << "the image follows what was written";
    }
}

}  // namespace
}  // namespace morvale::testing
