// The EEPROM writer's APPLY: what it writes to each chip and from which bank, which
// bytes it reads back and where a difference ends that, and the outcome; and
// each settings screen's APPLY as the writer carries it out.
#include <functional>

#include "rig/Rig.h"

namespace morvale::testing {
namespace {

// A switch-wide byte, a block from each chip's own bank and one that is
// written only.
constexpr ApplyRange Plan[] = {
    {EepromAddress{0x01}, ApplySource::SwitchWide, ReadBack::StopSwitch},
    {EepromRange{EepromAddress{0x20}, EepromAddress{0x23}}, ApplySource::ChipBank, ReadBack::StopRange},
    {EepromRange{EepromAddress{0x30}, EepromAddress{0x31}}, ApplySource::ChipBank, ReadBack::Skip},
};

std::vector<uint8_t> joined(std::vector<uint8_t> first, const std::vector<uint8_t>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

uint8_t blockByte(int chip, unsigned i) { return static_cast<uint8_t>(0x40 + 0x10 * chip + i); }

TEST(EepromWriterApply, WritesEveryChipThenReadsBackAsEachRangeSays) {
    const auto full = addresses(0x01, 0x01, {0x20, 0x21, 0x22, 0x23});
    const struct {
        const char* name;
        std::vector<WriteProtect> protect;  // bytes that keep what the chip held
        std::vector<std::vector<uint8_t>> readBack;  // per chip
        int verifiedChips;                           // chips the checksum verification read
        ApplyOutcome outcome;
    } cases[] = {
        {"every byte as written", {}, {full, full, full}, 3, ApplyOutcome::Ok},
        // The block of chip 1 keeps its old byte 0x21: its comparison ends
        // there, chip 2 is read all the same.
        {"a block byte differs", {{1, 0x21, 0x21}}, {full, {0x01, 0x20, 0x21}, full}, 2, ApplyOutcome::Failed},
        // The switch-wide byte of chip 1 differs: nothing more is read.
        {"the switch-wide byte differs", {{1, 0x01, 0x01}}, {full, {0x01}, {}}, 2, ApplyOutcome::Failed},
        // Every byte reads back, but chip 2 keeps its old checksum.
        {"a checksum does not verify", {{2, 0x5E, 0x5E}}, {full, full, full}, 3, ApplyOutcome::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(SwitchSetup().writeProtect(c.protect));
        ASSERT_TRUE(rig.start());
        SwitchLink& link = rig.app.link;
        link.bank(0)[0x01] = 0x5A;
        link.bank(1)[0x01] = 0x77;  // switch-wide bytes come from bank 0 only
        for (int chip = 0; chip < 3; ++chip) {
            for (unsigned i = 0; i < 4; ++i) link.bank(chip)[0x20 + i] = blockByte(chip, i);
            link.bank(chip)[0x30] = link.bank(chip)[0x31] = static_cast<uint8_t>(0xC0 + chip);
        }
        rig.sim.setTracing(true);

        EXPECT_EQ(rig.app.writer.apply(Plan), c.outcome);

        for (int chip = 0; chip < 3; ++chip) {
            SCOPED_TRACE("chip " + std::to_string(chip));
            const auto ops = rig.trace(chip).ops();
            std::vector<BusOp> writes;
            for (const BusOp& op : ops)
                if (op.write && op.address != 0x5E) writes.push_back(op);
            std::vector<BusOp> expected = {{true, 0x01, 0x5A}};
            for (unsigned i = 0; i < 4; ++i) expected.push_back({true, static_cast<uint8_t>(0x20 + i), blockByte(chip, i)});
            expected.push_back({true, 0x30, static_cast<uint8_t>(0xC0 + chip)});
            expected.push_back({true, 0x31, static_cast<uint8_t>(0xC0 + chip)});
            EXPECT_EQ(writes, expected);
            const ApplyTraffic traffic = applyTraffic(ops);
            EXPECT_EQ(traffic.written, addresses(0x01, 0x01, {0x20, 0x21, 0x22, 0x23, 0x30, 0x31}));
            EXPECT_EQ(traffic.checksumVerified, chip < c.verifiedChips);
            EXPECT_EQ(traffic.readBack, c.readBack[static_cast<size_t>(chip)]);
            EXPECT_EQ(link.bank(chip)[0x01], 0x5A) << "each bank keeps the copy of its chip's switch-wide byte";
        }
    }
}

// Each screen's APPLY on a 16-port switch: the bytes it owns go to each chip
// in turn, the checksums are renewed, and the bytes its screen verifies are
// read back chip by chip.
TEST(EepromWriterApply, EveryScreenAppliesTheBytesItOwns) {
    const struct {
        const char* name;
        std::function<void(Morvale&)> apply;
        std::vector<uint8_t> written;
        std::vector<uint8_t> readBack;
        std::vector<uint8_t> chip0After;  // what chip 0's bus carries after its read-back
    } cases[] = {
        {"System Configuration",
         [](Morvale& m) { m.system.applySystemConfig(m.catalogue.systemConfig, nullptr); },
         addresses(0x00, 0x00, {0x02}), addresses(0x00, 0x00, {0x02}), {}},
        {"Static MAC Address",
         [](Morvale& m) { m.staticMac.applyStaticMac(m.catalogue.staticMac, nullptr); },
         addresses(0x60, 0xFF, {0x5F}), addresses(0x60, 0xFF, {0x5F}), {}},
        {"Port Configuration",
         [](Morvale& m) { m.ports.applyPortConfig(m.catalogue.portConfig, nullptr); },
         addresses(0x20, 0x2F, {0x55}), addresses(0x20, 0x2F, {0x55}), {}},
        // The masks are written, not read back; after the read-back the
        // static MAC entries are re-pointed, which ends at chip 0's empty
        // table, and chip 0's version byte shows the bus still answered.
        {"Trunk Port Assignment",
         [](Morvale& m) {
             m.catalogue.trunkPorts.items[0].optionIndex = 1;
             m.trunks.applyTrunk(m.catalogue.trunkPorts, nullptr);
         },
         joined({0x01}, addresses(0x20, 0x4F)), joined({0x01}, addresses(0x20, 0x2F)), {0x5F, 0x5D}},
        // After the read-back the VLAN list is stored and read back from
        // the VLAN EEPROM, and chip 0's version byte shows the bus still
        // answered.
        {"VLAN Mapping",
         [](Morvale& m) {
             m.catalogue.vlanMapping.items[1].optionIndex = m.catalogue.vlanMapping.items[2].optionIndex = 1;
             m.vlans.applyVlans(m.catalogue.vlanMapping, nullptr);
         },
         addresses(0x30, 0x4F), addresses(0x30, 0x4F), {0x5D}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(SwitchSetup(16));
        ASSERT_TRUE(rig.start());
        rig.sim.setTracing(true);
        c.apply(rig.app);
        EXPECT_EQ(rig.console.statusMessages().back(), "OK !");
        for (int chip = 0; chip < 2; ++chip) {
            SCOPED_TRACE("chip " + std::to_string(chip));
            const ApplyTraffic traffic = applyTraffic(rig.trace(chip).ops());
            EXPECT_EQ(traffic.written, c.written);
            EXPECT_TRUE(traffic.checksumVerified);
            std::vector<uint8_t> readBack = c.readBack;
            if (chip == 0) readBack.insert(readBack.end(), c.chip0After.begin(), c.chip0After.end());
            EXPECT_EQ(traffic.readBack, readBack);
        }
    }
}

}  // namespace
}  // namespace morvale::testing
