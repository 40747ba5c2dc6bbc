// morvale --show and --detect on the simulated switch, directly and through
// the ppdev backend on a device tree of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "rig/FakePpdev.h"
#include "access/VlanFile.h"
#include "app/DetectCommand.h"
#include "app/ShowCommand.h"
#include "rig/Rig.h"
#include "rig/WatchedRig.h"
#include "sim/SimState.h"

namespace morvale::testing {
namespace {

// The configuration part of `morvale-sim show`: its lines up to the first
// one that only the simulator prints.
std::string configurationOf(const std::string& simShow) {
    const size_t end = simShow.find("\nport-base: ");
    return end == std::string::npos ? "(no port-base line)" : simShow.substr(0, end + 1);
}

struct Output {
    int status;
    std::string out, err;
};

Output show(Morvale& app, std::ostringstream& errors, ShowFormat format = ShowFormat::Text) {
    std::ostringstream out;
    const int status = showConfiguration(app, 0x378, format, out, errors);
    return {status, out.str(), errors.str()};
}

// Switches set up the way the screens would leave them, of every size.
SimState configured(int ports, bool vlanEeprom) {
    SimState s = factoryFreshSwitch(ports, vlanEeprom, ports != 16);
    auto& chip0 = *s.buses[0];
    chip0[0x00] &= static_cast<uint8_t>(~0x10);  // aging off
    chip0[0x02] = 0x99;
    chip0[0x22] |= 0x03;  // port 2: flow control, trunk member
    chip0[0x5F] = 0x5F + 8;
    const uint8_t entry[8] = {4, 0x21, 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
    for (size_t c = 0; c < static_cast<size_t>(ports / 8); ++c) {
        auto& chip = *s.buses[c];
        if (c > 0)
            for (unsigned a : {0x00u, 0x02u, 0x5Fu}) chip[a] = chip0[a];
        for (unsigned i = 0; i < 8; ++i) chip[0x60 + i] = entry[i];
        chip[0x20] |= 0x02;  // port 8c + 1 starts a trunk
        chip[0x33] = 0xF0;   // its mask: ports 5 to 8
        renewChecksum(chip);
    }
    if (vlanEeprom) {
        (*s.buses[3])[0] = 0x0F;  // VLAN 1: ports 1 to 4
        (*s.buses[3])[4] = 0xF0;  // VLAN 2: ports 5 to 8
    }
    return s;
}

TEST(Show, PrintsTheConfigurationMorvaleSimShowsAndReleasesTheSwitch) {
    for (int ports : {8, 16, 24}) {
        for (bool vlanEeprom : {true, false}) {
            SCOPED_TRACE(std::to_string(ports) + " ports" + (vlanEeprom ? "" : ", VLAN file"));
            const SimState before = configured(ports, vlanEeprom);
            Rig r(before);
            layout::VlanStoreEntries file{};
            if (!vlanEeprom) {
                // An entry of no ports is no VLAN: the third line is VLAN 2.
                writeFile(VlanFileName, vlanFileLines({portSet({1, 2}), 0, portSet({3, 4})}));
                file[0] = portSet({1, 2});
                file[2] = portSet({3, 4});
            }
            const Output run = show(r.app, r.errors);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            const SimState after = r.sim.state();
            EXPECT_EQ(run.out, configurationOf(describeSwitch(after, file)));
            EXPECT_EQ(after.buses, before.buses) << "no EEPROM byte changed";
            EXPECT_EQ(after.resetLine, 1) << "released";
            EXPECT_EQ(after.resetReleases, 1u) << "by one pulse";
            EXPECT_EQ(after.runningAccesses, 0u) << "every transaction while the switch was held";
            EXPECT_NE(run.out.find("trunks: " + std::string(ports == 8 ? "1 (ports 1-4)" : "1 (ports 1-4), 3 (ports 9-12)")),
                      std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find(vlanEeprom ? "vlan-store: VLAN EEPROM\nvlans: 2\nvlan 1: 1-4\nvlan 2: 5-8\n"
                                              : "vlan-store: morvale.dos\nvlans: 2\nvlan 1: 1,2\nvlan 2: 3,4\n"),
                      std::string::npos)
                << run.out;
        }
    }
}

TEST(Show, AFailedProbeSaysWhyAndGivesTheSwitchBack) {
    struct Case {
        const char* name;
        uint16_t switchBase;
        uint8_t version;
        std::string err;
    };
    const Case cases[] = {
        {"no cable test passes", 0x3F8, 0xA1, "Error : parallel port fail !\n"},
        {"an unknown format", 0x378, 0x9A,
         "morvale: the switch's EEPROM has a format this program does not know (version byte 9a)\n"},
        {"a version not to change", 0x378, 0xA5, "Error : Incorrect Version !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState before = factoryFreshSwitch(24, true, true, c.switchBase);
        for (size_t chip = 0; chip < 3; ++chip) (*before.buses[chip])[0x5D] = c.version;
        Rig r(before);
        const Output run = show(r.app, r.errors);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(r.sim.state().buses, before.buses);
        EXPECT_EQ(r.sim.state().resetLine, 1) << "running as before";
    }
}

// The access after which the first read of `address` on `bus` completed.
uint64_t readDoneAt(const WatchedRig& r, int bus, uint8_t address) {
    for (const WatchedRig::TimedOp& t : r.timedOps(bus))
        if (!t.op.write && t.op.address == address) return t.at;
    ADD_FAILURE() << "no such read on bus " << bus;
    return 0;
}

// A switch whose VLANs are in its VLAN EEPROM, beside a VLAN file of other
// VLANs (which a VLAN EEPROM that stopped answering would pass for).
SwitchSetup vlansInTheEepromAndAFile() {
    return SwitchSetup(16).storedVlans({portSet({1, 2}), portSet({3, 4})});
}
const std::string OtherVlanFile = vlanFileLines({portSet({5, 6, 7})});

// Wherever the bus stops answering after the cable test, --show prints no
// configuration and says so; it never prints zeros, or the VLAN file's
// VLANs, as the switch's.
TEST(Show, ASwitchThatStopsAnsweringIsNotShown) {
    WatchedRig clean(vlansInTheEepromAndAFile());
    writeFile(VlanFileName, OtherVlanFile);
    clean.sim.setTracing(true);
    std::ostringstream cleanOut;
    ASSERT_EQ(showConfiguration(clean.app, 0x378, ShowFormat::Text, cleanOut, clean.errors), 0);
    const std::string probeLines =
        "Error : parallel port fail !\nthe switch stopped answering while its EEPROMs were read\n";
    const std::string vlanLine = "morvale: the switch stopped answering while its VLAN store was read\n";
    const struct {
        const char* name;
        uint64_t strikeAfter;
        std::string err;
    } points[] = {
        {"in chip 1's load", readDoneAt(clean, 1, 0x30), probeLines},
        {"in the VLAN EEPROM's presence test", readDoneAt(clean, 3, 0xAA) - 40, vlanLine},
        {"in the VLAN EEPROM's list", readDoneAt(clean, 3, 0x04), vlanLine},
    };
    for (bool cablePulled : {true, false}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(cablePulled ? "cable pulled " : "SDA held low ") + p.name);
            SwitchSetup setup = vlansInTheEepromAndAFile();
            if (cablePulled)
                setup.cablePulledAfter(p.strikeAfter);
            else
                setup.sdaLowAfter(p.strikeAfter);
            Rig r(setup);
            writeFile(VlanFileName, OtherVlanFile);
            const Output run = show(r.app, r.errors);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, p.err);
        }
    }
}

// A chip whose checksum does not verify is a damaged EEPROM, not a dead
// bus: --show shows the switch and names the chip.
TEST(Show, NamesAChipWhoseChecksumFails) {
    SimState s = SwitchSetup(16).state();
    (*s.buses[1])[0x5E] ^= 0x01;
    Rig r(s);
    const Output run = show(r.app, r.errors);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("checksum chip 0: ok\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("checksum chip 1: wrong (holds "), std::string::npos) << run.out;
}

TEST(Show, ARefusedVlanFileStopsItBeforeTheSwitchIsTouched) {
    Rig r(SwitchSetup(8).withoutVlanEeprom());
    std::filesystem::create_directory(VlanFileName);
    const Output run = show(r.app, r.errors);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("morvale: morvale.dos", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    EXPECT_EQ(r.sim.state().portReads + r.sim.state().portWrites, 0u);
}

TEST(Show, OutputThatCannotBeWrittenIsAFailure) {
    for (ShowFormat format : {ShowFormat::Text, ShowFormat::Json}) {
        Rig r(SwitchSetup(8).state());
        std::ostringstream out;
        out.setstate(std::ios::badbit);  // as a full disk or a closed pipe leaves it
        EXPECT_EQ(showConfiguration(r.app, 0x378, format, out, r.errors), 1);
        EXPECT_EQ(r.errors.str(), "morvale: the configuration could not be written to the standard output\n");
        EXPECT_EQ(r.sim.state().resetLine, 1) << "released all the same";
        EXPECT_EQ(r.sim.state().resetReleases, 1u);
    }
}

// The ppdev backend with its system calls answered by the test: parport0
// (378) held by another driver, parport1 (3BC) a plain file, parport2 (278)
// a port with a simulated switch on its lines.
struct PpdevHost {
    explicit PpdevHost(SimState state)
        : sim(std::move(state), clock), lines(sim, clock), ppdev(std::nullopt, host.proc(), host.dev(), &calls),
          app(ppdev, clock, console, errors) {
        host.port(0, "888\t1912\n");
        host.port(1, "956\n");
        host.port(2, "632 1656\n");
        calls.heldAt(host.dev() + "/parport0");
        host.node(1);
        calls.portAt(host.dev() + "/parport2", lines, 0x278);
    }
    ~PpdevHost() { EXPECT_EQ(sim.state().protocolViolations, 0u); }

    FakeHost host;
    FakePpdev calls;
    VirtualClock clock;
    SimSwitch sim;
    PacedPort lines;
    PpdevPort ppdev;
    MemoryConsole console;
    std::ostringstream errors;
    Morvale app;
};

TEST(Show, ThroughThePpdevBackend) {
    const SimState before = configured(24, true);
    SimState onBase = before;
    onBase.portBase = 0x278;
    PpdevHost h(onBase);
    const Output run = show(h.app, h.errors);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, configurationOf(describeSwitch(h.sim.state())));
    EXPECT_EQ(h.sim.state().buses, before.buses);
    EXPECT_EQ(h.sim.state().resetLine, 1);
    EXPECT_EQ(h.calls.claims, 1);
}

TEST(Detect, ReportsEachBaseAndTheSwitchFound) {
    struct Case {
        const char* name;
        std::function<void(SimState&)> change;
        std::string base278;  // the line of base 278 after its device
        int status;
        std::string last;     // the last line on stdout, or the one on stderr
    };
    const Case cases[] = {
        {"a switch", [](SimState&) {},
         "cable test passed; model code 2 (16 ports, 2 chips), versions a1 a1", 0, "start-up works on base 278\n"},
        {"a write-protected scratch byte", [](SimState& s) { s.writeProtect.push_back({0, 0xF8, 0xF8}); },
         "cable test failed (read back 3c, not 55: chip 0's EEPROM keeps no byte written; is it write-protected?)", 1,
         "morvale: no switch answers on any base\n"},
        {"SDA held low", [](SimState& s) { s.sdaLowAfter = 0; },
         "cable test failed (read back 00, not 55: the data line of bus 0 is held low)", 1,
         "morvale: no switch answers on any base\n"},
        {"an unknown format on chip 0", [](SimState& s) { (*s.buses[0])[0x5D] = 0x9A; },
         "cable test passed; model code 2 (16 ports, 2 chips), versions 9a a1 (an EEPROM format this program does not "
         "know)",
         1, "morvale: start-up would stop at the switch on base 278: an EEPROM format this program does not know\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState before = factoryFreshSwitch(16, true, true, 0x278);
        (*before.buses[0])[0xF8] = 0x3C;
        c.change(before);
        PpdevHost h(before);
        std::ostringstream out;
        const int status = detectPorts(h.app, 0x2BC, out, h.errors);
        EXPECT_EQ(status, c.status);
        const std::string dev = h.host.dev();
        std::string expected =
            "base 378: " + dev +
            "/parport0, cannot be used: held by another driver (exclusive access refused); unload the printer driver "
            "(sudo modprobe -r lp), whose reset pulse would also reset the switch\n"
            "base 3BC: " + dev + "/parport1, cannot be used: not a parallel port device\n"
            "base 278: " + dev + "/parport2 (opened and claimed); " + c.base278 + "\n"
            "base 2BC: no device\n";
        if (c.status == 0) expected += c.last;
        EXPECT_EQ(out.str(), expected);
        EXPECT_EQ(h.errors.str(), c.status == 0 ? "" : c.last);
        const SimState after = h.sim.state();
        EXPECT_EQ(after.buses, before.buses) << "the scratch byte is back, nothing else written";
        EXPECT_EQ(after.resetLine, 1) << "running again";
        EXPECT_EQ(after.resetReleases, 1u);
        EXPECT_EQ(after.runningAccesses, 0u);
    }
}

// --device names the one device of every base: it is tested once.
TEST(Detect, ANamedDeviceServesEveryBase) {
    FakeHost host;
    FakePpdev calls;
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(8), clock);
    PacedPort lines(sim, clock);
    const std::string device = host.dev() + "/card";
    calls.portAt(device, lines, 0x378);
    PpdevPort ppdev(device, host.proc(), host.dev(), &calls);
    MemoryConsole console;
    std::ostringstream errors, out;
    Morvale app(ppdev, clock, console, errors);
    EXPECT_EQ(detectPorts(app, 0x378, out, errors), 0);
    EXPECT_EQ(out.str(), "base 378: " + device +
                             " (opened and claimed); cable test passed; model code 0 (8 ports, 1 chip), versions a1\n"
                             "base 3BC: " + device + ", as for base 378\n"
                             "base 278: " + device + ", as for base 378\n"
                             "start-up works on base 378\n");
    EXPECT_EQ(sim.state().resetReleases, 1u);
    EXPECT_EQ(sim.state().protocolViolations, 0u);
}

}  // namespace
}  // namespace morvale::testing
