// The settings' steps over the chips' images where they do more than the
// model's settings show: the trunk step's masks in every bank, and the
// static MAC step's slots as a screen holds them, stale ones included.
#include <gtest/gtest.h>

#include "rig/SwitchSetup.h"
#include "settings/SettingRules.h"

namespace morvale::testing {
namespace {

// Banks whose every byte is set, so that each byte a step leaves shows.
Image fullImage() {
    Image chips{};
    for (Bank& bank : chips) bank.fill(0xFF);
    return chips;
}

TEST(TrunkMasks, EveryPortReachesAllButItselfAndItsTrunkPartners) {
    struct Case {
        const char* name;
        int ports;
        PortMask trunkPorts;
        int port;  // 0-based
        PortMask mask;
    };
    const Case cases[] = {
        {"24 ports, no trunk, port 1", 24, 0, 0, 0x00FFFFFE},
        {"24 ports, trunk 2: member port 5", 24, 0x00F000F0, 4, 0x00FFFF0F},
        {"24 ports, trunk 6: member port 24", 24, 0x00F000F0, 23, 0x000FFFFF},
        {"24 ports, trunks 2 and 6: port 12 reaches both trunks", 24, 0x00F000F0, 11, 0x00FFF7FF},
        {"16 ports, every group a trunk: port 9", 16, 0x0000FFFF, 8, 0x0000F0FF},
        {"8 ports: bits of missing ports stay 0", 8, 0, 7, 0x0000007F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image chips = fullImage();
        const int chipCount = c.ports / 8;
        encodeTrunks(chips, chipCount, trunkMembersOf(c.trunkPorts));
        EXPECT_EQ(layout::portMask(chips[size_t(c.port / 8)], unsigned(c.port % 8)), c.mask);
        EXPECT_EQ(layout::portFlag(chips[size_t(c.port / 8)], unsigned(c.port % 8), layout::TrunkMember),
                  ((c.trunkPorts >> c.port) & 1) != 0);
        // Banks past the unit's chips keep no masks, and nothing else.
        for (size_t bank = size_t(chipCount); bank < chips.size(); ++bank) {
            for (unsigned a = 0x30; a <= 0x4F; ++a) EXPECT_EQ(chips[bank][a], 0) << "bank " << bank;
            EXPECT_EQ(chips[bank][0x20], 0xFF) << "bank " << bank;
        }
    }
}

TEST(StaticMacSlots, EverySlotWrittenAsTheScreenHoldsIt) {
    struct Slot {
        int slot;
        uint8_t port, destination;
    };
    struct Case {
        const char* name;
        int ports;
        StaticMacSlots slots;
        int count;
        PortMask trunkPorts;
        uint8_t marker;
        std::vector<Slot> stored;
    };
    const std::array<uint8_t, 6> mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    StaticMacSlots stale{};
    stale[0] = {3, mac};
    stale[1] = {33, mac};  // five bits of it: port 1
    stale[2] = {20, mac};  // a port an 8-port unit lacks stays as it is
    stale[3] = {6, mac};   // past the count, still written
    const Case cases[] = {
        {"an empty table", 8, StaticMacSlots{}, 0, 0, 0x5F, {{0, 0, 0}, {19, 0, 0}}},
        {"stale slots past the count", 8, stale, 1, 0, 0x67, {{0, 2, 2}, {1, 0, 0}, {2, 20, 20}, {3, 5, 5}}},
        {"trunk members go to their trunk", 16, stale, 4, 0x000000F0, 0x7F, {{0, 2, 2}, {3, 5, 0x21}}},
        {"an empty slot's port 1 in trunk 1", 8, StaticMacSlots{}, 0, 0x0000000F, 0x5F, {{0, 0, 0x20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image chips = fullImage();
        const int chipCount = c.ports / 8;
        encodeStaticMacs(chips, chipCount, c.slots, c.count, trunkMembersOf(c.trunkPorts));
        for (int chip = 0; chip < 4; ++chip) {
            SCOPED_TRACE("chip " + std::to_string(chip));
            const Bank& bank = chips[size_t(chip)];
            if (chip >= chipCount) {
                EXPECT_EQ(bank[0x5F], 0xFF);  // not the unit's
                continue;
            }
            EXPECT_EQ(bank[0x5F], c.marker);
            for (const Slot& s : c.stored) {
                const unsigned at = 0x60 + 8 * unsigned(s.slot);
                EXPECT_EQ(bank[at], s.port) << "slot " << s.slot;
                EXPECT_EQ(bank[at + 1], s.destination) << "slot " << s.slot;
                EXPECT_EQ(bank[at + 7], c.slots[size_t(s.slot)].mac[5]) << "slot " << s.slot;
            }
        }
    }
}

}  // namespace
}  // namespace morvale::testing
