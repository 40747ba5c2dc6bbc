// Random settings made through the screens on a simulated switch, with the
// keys a user presses, against the settings model: the model encodes the
// same settings into the same EEPROM bytes and VLAN store, and the images
// the screens leave decode into settings that encode into those bytes again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "rig/Rig.h"
#include "rig/SettingsContents.h"
#include "rig/ScreenDriver.h"

namespace morvale::testing {
namespace {

std::optional<std::string> vlanFileIn(const Rig& r) {
    std::ifstream in(r.dir.path() / VlanFileName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

SwitchContents contentsOf(const Rig& r) { return testing::contentsOf(r.sim.state(), vlanFileIn(r)); }

// Starts the program on `state` (with the VLAN file's text, if any).
std::unique_ptr<Rig> started(const SimState& state, const std::optional<std::string>& vlanFile) {
    auto r = std::make_unique<Rig>(state);
    if (vlanFile) writeFile(r->dir.path() / VlanFileName, *vlanFile);
    EXPECT_TRUE(r->start());
    return r;
}

TEST(SettingsThroughScreens, TheModelEncodesWhatTheScreensWrite) {
    struct Case {
        int ports;
        bool vlanEeprom;
        bool fullDuplex;
        unsigned seed;
    };
    const Case cases[] = {
        {8, false, true, 1}, {8, true, false, 5}, {16, true, true, 2}, {16, false, true, 6},
        {24, false, false, 3}, {24, true, true, 4},
    };
    std::array<int, 5> applied{};  // rounds that applied aging, trunks, static MACs, ports, VLANs
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports, seed " + std::to_string(c.seed));
        RandomSettings random(c.seed);
        const SwitchSetup setup = SwitchSetup(c.ports).vlanEeprom(c.vlanEeprom).fullDuplex(c.fullDuplex);
        SimState state = setup.state();
        std::optional<std::string> vlanFile = setup.vlanFileText();
        // Each round on a program started afresh, as a user's next session.
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::unique_ptr<Rig> r = started(state, vlanFile);
            const SwitchContents before = contentsOf(*r);
            const SwitchSettings was = decodeSettings(before);
            const SwitchSettings wanted = random.over(was, c.fullDuplex);
            ScreenDriver(*r, was, wanted).applyAll();
            const SettingsSteps steps = stepsBetween(was, wanted);
            const bool made[] = {steps.aging, steps.trunks, steps.staticMacs, steps.ports, steps.vlans};
            for (size_t s = 0; s < applied.size(); ++s) applied[s] += made[s];

            const SwitchContents screens = contentsOf(*r);
            EXPECT_EQ(decodeSettings(screens), wanted);
            const EncodeResult model = encodeSettings(before, wanted);
            ASSERT_TRUE(model.ok());
            for (int chip = 0; chip < screens.chipCount(); ++chip)
                for (unsigned a = 0; a < 256; ++a)
                    EXPECT_EQ(model.contents.chips[size_t(chip)][a], screens.chips[size_t(chip)][a])
                        << "chip " << chip << " byte " << a;
            EXPECT_EQ(model.contents.vlanStore, screens.vlanStore);
            if (!c.vlanEeprom && vlanFileIn(*r)) {
                EXPECT_EQ(*vlanFileIn(*r), vlanFileText(model.contents.vlanStore.entries));
            }

            const EncodeResult again = encodeSettings(screens, decodeSettings(screens));
            ASSERT_TRUE(again.ok());
            EXPECT_EQ(again.contents, screens);

            state = r->sim.state();
            vlanFile = vlanFileIn(*r);
        }
    }
    // The draws went through every screen.
    for (int count : applied) EXPECT_GE(count, 4);
}

}  // namespace
}  // namespace morvale::testing
