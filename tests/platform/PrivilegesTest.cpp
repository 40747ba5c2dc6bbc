// Installed setuid or setgid, the programs refuse to start.
#include <gtest/gtest.h>

#include "platform/Privileges.h"

namespace morvale {
namespace {

// Passes real and effective user and group ids as plain numbers to privilegeProblem, so no setuid
// program has to be installed, and compares the whole message. An empty message means the program
// may start.
TEST(Privileges, RefusedWhenRealAndEffectiveIdsDiffer) {
    struct Case {
        uid_t ruid, euid;
        gid_t rgid, egid;
        std::string problem;
    };
    const std::string refusal = "morvale: refusing to run setuid or setgid (no privileges are needed; remove the ";
    const Case cases[] = {
        {1000, 1000, 1000, 1000, ""},
        {0, 0, 0, 0, ""},
        {1000, 0, 1000, 1000, refusal + "setuid bit)"},
        {0, 1000, 0, 0, refusal + "setuid bit)"},
        {1000, 1000, 1000, 7, refusal + "setgid bit)"},
        {1000, 0, 1000, 0, refusal + "setuid and setgid bits)"},
    };
    // Equal ids pass even for root (0/0). The check compares the ids, so 0 running as 1000 is
    // refused too.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ruid << "/" << c.euid << " " << c.rgid << "/" << c.egid);
        EXPECT_EQ(privilegeProblem("morvale", c.ruid, c.euid, c.rgid, c.egid), c.problem);
    }
}

}  // namespace
}  // namespace morvale
