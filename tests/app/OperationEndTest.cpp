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

// A problem the hook finds (the state file could not be written) is on the
// status line when the program next waits for a key: after the outcome of
// the operation, shown once, and kept up until the status line changes.
TEST(OperationEnded, AProblemFoundThereIsShownBeforeTheNextKey) {
    Rig r(SwitchSetup(16));
    bool failing = false, told = false;
    r.app.operationEnded = [&] {
        const SimState s = r.sim.state();
        failing = ((*s.buses[0])[0x00] & 0x10) == 0;  // once the APPLY has reached the switch
        if (failing && !told) {
            told = true;
            r.app.engine.notice("Error: s.sim: cannot write: Read-only file system");
        }
    };
    ASSERT_TRUE(r.start());
    // System Configuration, aging off, APPLY; the keys then run out.
    r.console.pushKeys("\r \t\r");
    r.runMainMenu();
    ASSERT_TRUE(failing);
    const std::string notice = "Error: s.sim: cannot write: Read-only file system";
    const std::vector<std::string>& shown = r.statuses();
    const auto ok = std::find(shown.begin(), shown.end(), "OK !");
    ASSERT_NE(ok, shown.end()) << "the APPLY's own outcome";
    EXPECT_EQ(std::vector<std::string>(ok, shown.end()), (std::vector<std::string>{"OK !", notice}))
        << "the problem comes after the outcome, once";
    EXPECT_NE(r.row(25).find(notice), std::string::npos) << "still up while the program waits for a key";
    EXPECT_TRUE(selectedAt(r.console, r.screens().systemConfig.current())) << "the selection is kept";
}

}  // namespace
}  // namespace morvale::testing
