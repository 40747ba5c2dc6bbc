// System Configuration: the aging settings shown from and applied to every chip.
#include "rig/Rig.h"

namespace morvale::testing {
namespace {

constexpr int AgingRow = 7, TimeRow = 8, ValueCol = 50;

std::string agingShown(Rig& s) { return s.console.textAt(AgingRow, ValueCol, 9); }
std::string timeShown(Rig& s) { return s.console.textAt(TimeRow, ValueCol, 4); }

// What the screen shows for the switch's aging bytes.
TEST(SystemConfigShow, ChoiceAndTimeComeFromBankZero) {
    struct Case {
        const char* name;
        uint8_t control, time;
        const char* choice;
        const char* minutes;
    };
    const std::vector<Case> cases = {
        {"enabled, 0x80 shows 2", 0x18, 0x80, "<Enable >", "[2 ]"},
        {"enabled, 0x20 shows 0", 0x18, 0x20, "<Enable >", "[0 ]"},
        {"enabled, 0xFF shows 5", 0x18, 0xFF, "<Enable >", "[5 ]"},
        {"disabled, 153 shows 3", 0x08, 0x99, "<Disable>", "[3 ]"},
        {"only bit 4 counts", 0xEF, 0x33, "<Disable>", "[1 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(SwitchSetup(24).set({{0, 0x00, c.control}, {0, 0x02, c.time}}));
        ASSERT_TRUE(s.start());
        s.run(s.screens().systemConfig);
        EXPECT_EQ(agingShown(s), c.choice);
        EXPECT_EQ(timeShown(s), c.minutes);
        EXPECT_EQ(s.screens().systemConfig.items[0].optionIndex, c.choice[1] == 'E' ? 1 : 0);
    }
}

// APPLY through the keys: the bytes on every chip, the checksum, the status
// line and what the next visit shows.
TEST(SystemConfigApply, WritesBankZeroBytesToEveryChip) {
    struct Case {
        const char* name;
        int ports;
        std::vector<ChipByte> bytes;
        std::string keys;  // on the screen, ending on APPLY's Enter
        uint8_t control, time;  // expected on every chip
        const char* choiceAfter;
        const char* timeAfter;
    };
    const std::vector<Case> cases = {
        {"aging time 3", 24, {}, keys({Tab, "3", Enter, Enter}), 0x18, 153, "<Enable >", "[3 ]"},
        {"aging time 1 on one chip", 8, {}, keys({Tab, "1", Enter, Enter}), 0x18, 51, "<Enable >", "[1 ]"},
        {"blank time with Enable stores 0xFF", 16, {{0, 0x02, 0x99}, {1, 0x02, 0x99}},
         keys({Tab, Delete, Tab, Enter}), 0x18, 0xFF, "<Enable >", "[5 ]"},
        {"Disable clears bit 4 and keeps the time", 24, {{0, 0x02, 0x66}, {1, 0x02, 0x66}, {2, 0x02, 0x66}},
         keys({Space, Tab, Enter}), 0x08, 0x66, "<Disable>", "[2 ]"},
        {"Disable keeps the time even when the field was changed", 24, {},
         keys({Tab, "2", Enter, Backspace, Backspace, Space, Tab, Enter}), 0x08, 0xFF, "<Disable>", "[5 ]"},
        {"Enable from a disabled switch", 16, {{0, 0x00, 0x08}, {1, 0x00, 0x08}},
         keys({Space, Tab, "4", Enter, Enter}), 0x18, 204, "<Enable >", "[4 ]"},
        {"chip 1 gets all eight bits of chip 0's byte", 16, {{0, 0x00, 0x0B}, {1, 0x00, 0xE4}},
         keys({Space, Tab, Enter, Enter}), 0x1B, 0xFF, "<Enable >", "[5 ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(SwitchSetup(c.ports).set(c.bytes));
        ASSERT_TRUE(s.start());
        s.console.pushKeys(c.keys);
        s.console.pushKeys(Esc);
        s.run(s.screens().systemConfig);

        for (int chip = 0; chip < s.chips(); ++chip) {
            SCOPED_TRACE("chip " + std::to_string(chip));
            const auto eeprom = s.chip(chip);
            EXPECT_EQ(eeprom[0x00], c.control);
            EXPECT_EQ(eeprom[0x02], c.time);
            EXPECT_EQ(sumWithChecksum(eeprom), 0);
            EXPECT_EQ(s.app.link.bank(chip)[0x5E], eeprom[0x5E]);
        }
        EXPECT_EQ(s.app.writer.renewChecksums(), ApplyOutcome::Ok) << "every bank holds what its chip now holds";
        EXPECT_EQ(s.app.link.bank(0)[0x00], c.control);
        EXPECT_EQ(s.app.link.bank(0)[0x02], c.time);
        EXPECT_EQ(s.statuses(), (std::vector<std::string>{"Applying ......   ", "OK !"}));
        EXPECT_FALSE(s.app.engine.statusShown());
        EXPECT_EQ(s.console.rowText(25), std::string(80, ' '));

        s.run(s.screens().systemConfig);  // the next visit
        EXPECT_EQ(agingShown(s), c.choiceAfter);
        EXPECT_EQ(timeShown(s), c.timeAfter);
    }
}

// The blank field is rewritten as "[5 ]" on the console by APPLY itself.
TEST(SystemConfigApply, BlankTimeIsShownAsFiveAtOnce) {
    Rig s(SwitchSetup(24));
    ASSERT_TRUE(s.start());
    s.console.pushKeys(keys({Tab, Delete, Tab}));
    s.run(s.screens().systemConfig);
    ASSERT_EQ(timeShown(s), "[  ]");

    Screen& screen = s.screens().systemConfig;
    ASSERT_EQ(screen.currentItem, SystemConfigItem::Apply);
    s.app.system.applySystemConfig(screen, nullptr);
    EXPECT_EQ(screen.items[SystemConfigItem::AgingTime].value.text, "[5 ]");
    EXPECT_EQ(timeShown(s), "[5 ]");
    EXPECT_EQ(s.console.cell(TimeRow, ValueCol + 1).bg, 0);  // drawn in normal colours
    EXPECT_EQ(s.chip(1)[0x02], 0xFF);
}

// A status shown for its seconds on the virtual clock.
TEST(SystemConfigApply, OutcomeStaysForItsSeconds) {
    struct Case {
        const char* name;
        std::vector<WriteProtect> protect;
        const char* outcome;
        uint64_t seconds;
    };
    const std::vector<Case> cases = {
        {"success", {}, "OK !", 1},
        {"failure", {{1, 0x02, 0x02}}, "Apply data fail !", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(SwitchSetup(24).writeProtect(c.protect));
        ASSERT_TRUE(s.start());
        s.console.pushKeys(keys({Tab, "3", Enter}));
        s.run(s.screens().systemConfig);
        const uint64_t before = s.clock.nowMs();
        s.app.system.applySystemConfig(s.screens().systemConfig, nullptr);
        const uint64_t passed = s.clock.nowMs() - before;
        EXPECT_GT(passed, (c.seconds - 1) * 1000);
        EXPECT_LE(passed, c.seconds * 1000 + 100);
        ASSERT_FALSE(s.statuses().empty());
        EXPECT_EQ(s.statuses().back(), c.outcome);
    }
}

// Write-protected bytes: the failure is reported and ConfigImage keeps the new values.
TEST(SystemConfigApply, ProtectedBytesFail) {
    struct Case {
        const char* name;
        WriteProtect protect;
    };
    const std::vector<Case> cases = {
        {"aging time of the last chip", {2, 0x02, 0x02}},
        {"aging control of chip 0", {0, 0x00, 0x00}},
        {"checksum of chip 1 (bytes read back equal)", {1, 0x5E, 0x5E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Aging disabled at 3 minutes; APPLY enables it at 2, changing both bytes.
        std::vector<ChipByte> bytes;
        for (int chip = 0; chip < 3; ++chip) {
            bytes.push_back({chip, 0x00, 0x08});
            bytes.push_back({chip, 0x02, 0x99});
        }
        Rig s(SwitchSetup(24).set(bytes).writeProtect(c.protect));
        ASSERT_TRUE(s.start());
        s.console.pushKeys(keys({Space, Tab, "2", Enter, Enter}));
        s.run(s.screens().systemConfig);

        EXPECT_EQ(s.statuses(), (std::vector<std::string>{"Applying ......   ", "Apply data fail !"}));
        EXPECT_EQ(s.app.link.bank(0)[0x00], 0x18);
        EXPECT_EQ(s.app.link.bank(0)[0x02], 102);
        const auto unprotected = s.chip(c.protect.bus == 0 ? 1 : 0);
        EXPECT_EQ(unprotected[0x02], 102);
    }
}

// Leaving without APPLY drops the change: the next visit shows the switch's
// aging setting both ways, and the cursor passes over Aging Time exactly while
// "<Disable>" is shown.
TEST(SystemConfigRefresh, ChoiceAndSkipFollowTheSwitch) {
    struct Case {
        const char* name;
        uint8_t control;
        const char* shown;
        bool timeSkipped;
    };
    const std::vector<Case> cases = {
        {"switch disabled, Enable left unapplied", 0x08, "<Disable>", true},
        {"switch enabled, Disable left unapplied", 0x18, "<Enable >", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(SwitchSetup(16).set({{0, 0x00, c.control}, {1, 0x00, c.control}}));
        ASSERT_TRUE(s.start());
        s.console.pushKeys(keys({Space, Esc}));
        s.run(s.screens().systemConfig);
        EXPECT_NE(agingShown(s), c.shown);  // the unapplied choice was on show

        s.console.pushKeys(Tab);
        s.run(s.screens().systemConfig);
        EXPECT_EQ(agingShown(s), c.shown);
        const Screen& screen = s.screens().systemConfig;
        EXPECT_EQ(screen.items[0].value.text, c.shown);
        EXPECT_EQ(screen.items[0].optionIndex, c.timeSkipped ? 0 : 1);
        EXPECT_EQ((screen.items[1].flags & SkipFlag) != 0, c.timeSkipped);
        const int expectedItem = c.timeSkipped ? SystemConfigItem::Apply : SystemConfigItem::AgingTime;
        EXPECT_EQ(screen.currentItem, expectedItem);
        EXPECT_EQ(highlighted(s.console, 24, 50), c.timeSkipped);
        EXPECT_EQ(highlighted(s.console, TimeRow, ValueCol), !c.timeSkipped);
        // The switch was never written.
        EXPECT_EQ(s.chip(0)[0x00], c.control);
    }
}

// Space and Up/Down on Aging Control set the skip of Aging Time.
TEST(SystemConfigChoice, SpaceAndArrowsSetTheSkip) {
    struct Case {
        const char* name;
        std::string keys;
        int item;  // selected afterwards
    };
    const std::vector<Case> cases = {
        {"Disable, Tab skips to APPLY", keys({Space, Tab}), SystemConfigItem::Apply},
        {"Disable, Down skips to APPLY", keys({Space, Down}), SystemConfigItem::Apply},
        {"Disable and Enable again, Tab stops on the time", keys({Space, Space, Tab}), SystemConfigItem::AgingTime},
        {"Disable, APPLY, Backspace returns to the choice", keys({Space, Tab, Backspace}),
         SystemConfigItem::AgingControl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(SwitchSetup(24));
        ASSERT_TRUE(s.start());
        s.console.pushKeys(c.keys);
        s.run(s.screens().systemConfig);
        EXPECT_EQ(s.screens().systemConfig.currentItem, c.item);
    }
}

// A static MAC table that cannot be right in chip 0's EEPROM stops the
// refresh: every screen keeps what it showed.
TEST(SettingsRefresh, ImplausibleMacTableLeavesScreensUnrefreshed) {
    struct Case {
        const char* name;
        std::vector<ChipByte> macBytes;  // on chip 0's EEPROM only
        bool refreshed;
    };
    const std::vector<Case> cases = {
        {"marker 0x60 is not 0x5F plus a multiple of 8", {{0, 0x5F, 0x60}}, false},
        {"one entry whose port byte is 33", {{0, 0x5F, 0x67}, {0, 0x60, 0x21}}, false},
        {"second entry's port byte is 0xFF", {{0, 0x5F, 0x6F}, {0, 0x60, 0x02}, {0, 0x68, 0xFF}}, false},
        {"port byte 32 is still accepted", {{0, 0x5F, 0x67}, {0, 0x60, 0x20}}, true},
        {"a plausible table", {{0, 0x5F, 0x67}, {0, 0x60, 0x02}}, true},
        {"no entries", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ChipByte> bytes = c.macBytes;
        bytes.push_back({0, 0x02, 0x80});  // shows 2, unlike the built "[5 ]"
        bytes.push_back({0, 0x00, 0x18});  // enabled, unlike the built "<Disable>"
        Rig s(SwitchSetup(16).set(bytes));
        ASSERT_TRUE(s.start());
        s.run(s.screens().systemConfig);
        EXPECT_EQ(timeShown(s), c.refreshed ? "[2 ]" : "[5 ]");
        EXPECT_EQ(agingShown(s), c.refreshed ? "<Enable >" : "<Disable>");

        // Static MAC shows the stored entry only when the refresh ran.
        s.run(s.screens().staticMac);
        const bool entry = c.refreshed && !c.macBytes.empty();
        EXPECT_EQ(s.console.textAt(8, 10, 4), entry ? (c.macBytes[1].value == 0x20 ? "[33]" : "[ 3]") : "[  ]");
    }
}

// An unrefreshed screen keeps even its unapplied edits.
TEST(SettingsRefresh, StoppedRefreshKeepsEdits) {
    Rig s(SwitchSetup(16).set({{0, 0x5F, 0x60}}));
    ASSERT_TRUE(s.start());
    s.console.pushKeys(keys({Space, Esc}));
    s.run(s.screens().systemConfig);
    s.run(s.screens().systemConfig);
    EXPECT_EQ(agingShown(s), "<Enable >");
}

}  // namespace
}  // namespace morvale::testing
