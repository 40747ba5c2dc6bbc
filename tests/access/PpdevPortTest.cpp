// The ppdev backend's choice of device and its refusals, on a port table and
// device nodes of the test's own (no parallel port hardware is needed).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Fixture.h"
#include "access/SwitchProbe.h"
#include "platform/PpdevPort.h"

namespace morvale::testing {
namespace {

namespace fs = std::filesystem;

// proc/parportN/base-addr and dev/ under a temporary directory.
struct FakeHost {
    FakeHost() {
        fs::create_directories(dir.path() / "proc");
        fs::create_directories(dir.path() / "dev");
    }
    void port(int n, const std::string& baseAddr) {
        fs::create_directories(proc() + "/parport" + std::to_string(n));
        std::ofstream(proc() + "/parport" + std::to_string(n) + "/base-addr") << baseAddr;
    }
    // A plain file where the device node would be: it opens but is no port.
    std::string node(int n) {
        const std::string path = dev() + "/parport" + std::to_string(n);
        std::ofstream(path) << "";
        return path;
    }
    std::string proc() const { return (dir.path() / "proc").string(); }
    std::string dev() const { return (dir.path() / "dev").string(); }
    TempDir dir;
};

std::string errorOf(PpdevPort& port, uint16_t address) {
    try {
        port.read(address);
    } catch (const PortError& e) {
        return e.message;
    }
    return "";
}

TEST(PpdevPort, BaseWithoutADeviceIsAnAbsentPort) {
    FakeHost host;
    host.port(0, "956\t1980\n");  // 0x3BC
    host.port(1, "junk\n");
    host.port(2, "");
    fs::create_directories(host.proc() + "/default");
    PpdevPort port(std::nullopt, host.proc(), host.dev());
    for (uint16_t address : {0x378, 0x379, 0x37A, 0x278, 0x2BD, 0x3F8, 0x000, 0xFFFF}) {
        EXPECT_EQ(port.read(address), 0xFF) << std::hex << address;
        EXPECT_NO_THROW(port.write(address, 0x00)) << std::hex << address;
    }
    // No port table at all: every base is absent.
    PpdevPort none(std::nullopt, host.proc() + "/missing", host.dev());
    EXPECT_EQ(none.read(0x379), 0xFF);
}

TEST(PpdevPort, DeviceThatCannotBeUsedNamesItselfAndTheFix) {
    struct Case {
        const char* name;
        uint16_t address;
        int device;            // N of its /dev/parportN
        std::string mentions;  // text the message must hold besides the device path
    };
    const Case cases[] = {
        {"node missing: the ppdev module", 0x379, 0, "modprobe ppdev"},
        {"not a ppdev device", 0x3BD, 1, "not a parallel port device"},
        {"no permission: the owning group", 0x27A, 2, "group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.device == 2 && ::geteuid() == 0) continue;  // root opens anything
        FakeHost host;
        host.port(0, "888\t1912\n");  // 0x378, no node
        host.port(1, "956\n");        // 0x3BC, a plain file
        host.port(2, "632 1656\n");   // 0x278, a file nobody may open
        host.node(1);
        const std::string locked = host.node(2);
        fs::permissions(locked, fs::perms::none);
        PpdevPort port(std::nullopt, host.proc(), host.dev());
        const std::string device = host.dev() + "/parport" + std::to_string(c.device);
        const std::string message = errorOf(port, c.address);
        EXPECT_EQ(message.rfind(device, 0), 0u) << message;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
        // The same refusal on every later access, writes included.
        EXPECT_EQ(errorOf(port, c.address), message);
        EXPECT_THROW(port.write(c.address - 1, 0), PortError);
    }
}

TEST(PpdevPort, GivenDeviceServesEveryBaseAndMustOpen) {
    FakeHost host;
    const std::string missing = host.dev() + "/nothing";
    PpdevPort absent(missing, host.proc(), host.dev());
    for (uint16_t address : {0x379, 0x2BD}) {
        const std::string message = errorOf(absent, address);
        EXPECT_EQ(message.rfind(missing, 0), 0u) << message;
    }
    const std::string plain = host.node(7);
    PpdevPort notPort(plain, host.proc(), host.dev());
    EXPECT_NE(errorOf(notPort, 0x3BD).find("not a parallel port device"), std::string::npos);
    // Outside the four bases nothing is opened.
    EXPECT_EQ(absent.read(0x3F9), 0xFF);
}

TEST(PpdevPort, ProbeWithNoPortAnywhereReportsTheCable) {
    FakeHost host;
    PpdevPort port(std::nullopt, host.proc(), host.dev());
    VirtualClock clock;
    SwitchLink link(port, clock);
    std::ostringstream console;
    SwitchProbe probe(link, console);
    EXPECT_EQ(probe.probeSwitch(0x2BC), 0);
    EXPECT_EQ(console.str(), "Error : parallel port fail !\n");
    EXPECT_EQ(link.port.portBase(), 0x2BC);
    probe.restoreResetLines();
}

}  // namespace
}  // namespace morvale::testing
