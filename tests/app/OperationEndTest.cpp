// The hook run when an operation has ended, where the program keeps the
// simulated switch's state file: an APPLY is reported there before the
// program reads the next key.
#include <gtest/gtest.h>

#include <vector>

#include "rig/Rig.h"

namespace morvale::testing {
namespace {

TEST(OperationEnded, AnApplyIsSeenBeforeTheNextKeyIsRead) {
    Rig r(SwitchSetup(16));
    struct Seen {
        size_t keysLeft;
        uint8_t chip0, chip1;  // byte 0x00 of each chip as the switch holds it
    };
    std::vector<Seen> seen;
    r.app.operationEnded = [&] {
        const SimState s = r.sim.state();
        seen.push_back({r.console.pendingKeys(), (*s.buses[0])[0x00], (*s.buses[1])[0x00]});
    };
    ASSERT_TRUE(r.start());
    // System Configuration, aging off, APPLY; then Esc is still to come.
    r.console.pushKeys("\r \t\r\x1b");
    r.runMainMenu();
    const auto applied = std::find_if(seen.begin(), seen.end(), [](const Seen& s) {
        return (s.chip0 & 0x10) == 0 && (s.chip1 & 0x10) == 0;
    });
    ASSERT_NE(applied, seen.end()) << "the hook never saw the applied aging bit";
    EXPECT_EQ(applied->keysLeft, 1u) << "seen while Esc was still unread";
}

TEST(OperationEnded, AnOutcomeReachesTheTerminalOnlyOnceItIsKept) {
    Rig r(SwitchSetup(16));
    bool keptApplied = false;  // what the hook last kept holds the APPLY
    r.app.operationEnded = [&] {
        const SimState s = r.sim.state();
        keptApplied = ((*s.buses[0])[0x00] & 0x10) == 0 && ((*s.buses[1])[0x00] & 0x10) == 0;
    };
    std::vector<bool> keptWhenOkSent;
    r.console.onFlush = [&] {
        if (r.row(25).find("OK !") != std::string::npos) keptWhenOkSent.push_back(keptApplied);
    };
    ASSERT_TRUE(r.start());
    r.console.pushKeys("\r \t\r\x1b");
    r.runMainMenu();
    ASSERT_FALSE(keptWhenOkSent.empty()) << "\"OK !\" never reached the terminal";
    EXPECT_TRUE(keptWhenOkSent.front()) << "\"OK !\" was sent before the APPLY was kept";
}

}  // namespace
}  // namespace morvale::testing
