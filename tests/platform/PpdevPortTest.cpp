// The ppdev backend's choice of device and its refusals, on a port table and
// device nodes of the test's own (no parallel port hardware is needed).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "rig/FakePpdev.h"
#include "rig/SwitchSetup.h"
#include "rig/TestDir.h"
#include "access/SwitchProbe.h"
#include "platform/PpdevPort.h"
#include "sim/SimSwitch.h"

namespace morvale::testing {
namespace {

namespace fs = std::filesystem;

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
        {"no permission on a ppdev device: the group lp", 0x27A, 2, "add your user to the group lp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        host.port(0, "888\t1912\n");  // 0x378, no node
        host.port(1, "956\n");        // 0x3BC, a plain file
        host.port(2, "632 1656\n");   // 0x278, a ppdev device the user may not open
        host.node(1);
        FakePpdev calls;
        calls.deniedAt(host.dev() + "/parport2");
        PpdevPort port(std::nullopt, host.proc(), host.dev(), &calls);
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

// Only a character device of the ppdev driver (major 99) is opened: any
// other file is refused before the open, which on a terminal, a disk or
// another driver's device can already have effects, with the reason.
TEST(PpdevPort, OnlyADeviceOfThePpdevDriverIsOpened) {
    FakeHost host;
    const std::string disk = host.dev() + "/sda", serial = host.dev() + "/ttyS0", fifo = host.dev() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;  // after the path
    } cases[] = {
        {"/dev/null", ": not a parallel port device (a character device of major 1; the ppdev driver's have major 99)"},
        {disk, ": not a parallel port device (a block device, such as a disk)"},
        {serial, ": not a parallel port device (a character device of major 4; the ppdev driver's have major 99)"},
        {host.dev(), ": not a parallel port device (a directory)"},
        {fifo, ": not a parallel port device (a FIFO)"},
        {host.node(3), ": not a parallel port device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FakePpdev calls;
        calls.otherDeviceAt(disk, S_IFBLK, 8);
        calls.otherDeviceAt(serial, S_IFCHR, 4);
        PpdevPort port(c.path, host.proc(), host.dev(), &calls);
        EXPECT_EQ(errorOf(port, 0x379), c.path + c.message);
        EXPECT_EQ(port.device(0x378).problem, c.path + c.message);
        EXPECT_EQ(calls.opens, 0) << "nothing was opened";
    }
    // A device of the ppdev driver is opened and claimed.
    FakePpdev calls;
    VirtualClock clock;
    SimSwitch sim(SwitchSetup().state(), clock);
    const std::string card = host.dev() + "/parport5";
    calls.portAt(card, sim, 0x378);
    PpdevPort port(card, host.proc(), host.dev(), &calls);
    EXPECT_EQ(port.device(0x378).state, PortDevice::Usable);
    EXPECT_EQ(calls.opens, 1);
    EXPECT_EQ(calls.claims, 1);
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

// The ppdev backend with a simulated switch on one base, recording the order
// in which the bases are tried.
class RecordingPort final : public PortIo {
public:
    RecordingPort(PpdevPort& host, PortIo& sim, uint16_t simBase) : host_(host), sim_(sim), simBase_(simBase) {}
    uint8_t read(uint16_t address) override { return on(address).read(address); }
    void write(uint16_t address, uint8_t value) override { on(address).write(address, value); }
    bool hostHasNoPort() const override { return host_.hostHasNoPort(); }
    std::vector<uint16_t> bases;  // each base as it is first reached after another

private:
    PortIo& on(uint16_t address) {
        const uint16_t base = static_cast<uint16_t>(address & ~3u);
        if (bases.empty() || bases.back() != base) bases.push_back(base);
        return base == simBase_ ? sim_ : host_;
    }
    PpdevPort& host_;
    PortIo& sim_;
    uint16_t simBase_;
};

TEST(PpdevPort, DetectionGoesOnPastPortsThatCannotBeUsed) {
    struct Case {
        const char* name;
        bool named;            // --device names a plain file
        bool ports;            // the port table lists parport0 to parport2
        uint16_t switchBase;   // where the simulated switch hangs, 0 for nowhere
        uint8_t result;
        std::vector<uint16_t> tried;
        std::string console;   // with DEV for the device folder
    };
    const std::string fail = "Error : parallel port fail !\n";
    const std::string notPort = ": not a parallel port device\n";
    const std::string noNode = ": no such device; load the ppdev module (sudo modprobe ppdev)\n";
    const Case cases[] = {
        {"the switch behind two unusable ports", false, true, 0x278, 1, {0x378, 0x3BC, 0x278}, ""},
        {"the requested base after three unusable ports", false, true, 0x2BC, 1, {0x378, 0x3BC, 0x278, 0x2BC}, ""},
        {"no usable port: each one named with its fix", false, true, 0, 0, {0x378, 0x3BC, 0x278, 0x2BC},
         fail + "base 378: DEV/parport0" + notPort + "base 3BC: DEV/parport1" + noNode + "base 278: DEV/parport2" +
             notPort},
        {"a named device that is no port stands in the way of every base", true, true, 0, 0,
         {0x378, 0x3BC, 0x278, 0x2BC}, fail + "bases 378, 3BC, 278 and 2BC: DEV/plain" + notPort},
        {"no parallel port at all", false, false, 0, 0, {0x378, 0x3BC, 0x278, 0x2BC},
         fail + "No parallel port found: load the parport_pc and ppdev modules (sudo modprobe parport_pc ppdev), "
                "name the port's device with --device=PATH, or try the simulated switch with --simulate=FILE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host;
        if (c.ports) {
            host.port(0, "888\t1912\n");  // 0x378: a plain file
            host.port(1, "956\n");         // 0x3BC: no node
            host.port(2, "632 1656\n");    // 0x278: a plain file
            host.node(0);
            host.node(2);
        }
        std::optional<std::string> named;
        if (c.named) named = host.node(9, "plain");
        PpdevPort ppdev(named, host.proc(), host.dev());
        VirtualClock clock;
        SimSwitch sim(SwitchSetup().portBase(c.switchBase ? c.switchBase : 0x3F8).state(), clock);
        RecordingPort port(ppdev, sim, c.switchBase);
        SwitchLink link(port, clock);
        std::ostringstream console;
        SwitchProbe probe(link, console);

        EXPECT_EQ(probe.probeSwitch(0x2BC), c.result);
        EXPECT_EQ(port.bases, c.tried);
        std::string expected = c.console;
        for (size_t at; (at = expected.find("DEV")) != std::string::npos;) expected.replace(at, 3, host.dev());
        EXPECT_EQ(console.str(), expected);
        if (c.result) {
            EXPECT_EQ(link.port.portBase(), c.switchBase);
            EXPECT_EQ(sim.state().resetLine, 0) << "held for the program";
        }
        probe.restoreResetLines();
    }
}

}  // namespace
}  // namespace morvale::testing
