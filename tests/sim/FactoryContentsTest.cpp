// The simulated switch's factory contents, kept apart from the program's
// built-in defaults, and the two compared.
#include <gtest/gtest.h>

#include "access/SwitchImages.h"
#include "sim/FactoryContents.h"
#include "sim/SimState.h"

namespace morvale {
namespace {

// Factory Reset writes the built-in defaults when there is no defaults file:
// every bank must be what the switch holds from the factory.
TEST(FactoryContents, TheBuiltInDefaultsAreTheSwitchsFactoryDefaults) {
    const std::array<uint8_t, 256> factory = factoryDefaults();
    const Image builtIn = builtInDefaults();
    for (int bank = 0; bank < 4; ++bank) {
        SCOPED_TRACE(bank);
        for (int offset = 0; offset < 256; ++offset)
            EXPECT_EQ(int(builtIn[bank][offset]), int(factory[offset])) << "offset " << offset;
    }
}

TEST(FactoryContents, ANewUnitHasMasksOfItsOwnPortsAndAChecksumThatVerifies) {
    struct Case {
        int ports;
        std::array<uint8_t, 4> mask;  // every forwarding mask, ports 25-32 first
    };
    const Case cases[] = {{8, {0, 0, 0, 0xFF}}, {16, {0, 0, 0xFF, 0xFF}}, {24, {0, 0xFF, 0xFF, 0xFF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ports);
        const SimState fresh = factoryFreshSwitch(c.ports);
        const int chips = c.ports / 8;
        for (int chip = 0; chip < 3; ++chip) {
            ASSERT_EQ(fresh.buses[chip].has_value(), chip < chips);
            if (chip >= chips) continue;
            const auto& bank = *fresh.buses[chip];
            uint8_t sum = 0;
            for (int i = 0; i <= 0x5E; ++i) sum = static_cast<uint8_t>(sum + bank[i]);
            EXPECT_EQ(sum, 0) << "checksum of chip " << chip;
            for (int row = 0x30; row < 0x50; row += 4)
                for (int i = 0; i < 4; ++i) EXPECT_EQ(bank[row + i], c.mask[i]) << "offset " << row + i;
            for (int i = 0; i < 256; ++i) {
                if (i < 0x30 || (i >= 0x50 && i != 0x5E)) {
                    EXPECT_EQ(bank[i], factoryDefaults()[i]) << "offset " << i;
                }
            }
        }
        ASSERT_TRUE(fresh.buses[3]);
        EXPECT_EQ(*fresh.buses[3], (std::array<uint8_t, 256>{})) << "an empty VLAN EEPROM";
    }
}

}  // namespace
}  // namespace morvale
