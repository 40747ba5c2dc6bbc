// The switch probe: port detection, cable test, version check, chip count,
// the adaptation of the defaults and the image load.
#include <gtest/gtest.h>

#include <sstream>

#include "rig/Rig.h"
#include "rig/WatchedRig.h"
#include "access/SwitchProbe.h"

namespace morvale::testing {
namespace {

// A probe on its own port lines, with the console lines it writes; the
// probe keeps the line timing whatever the outcome.
struct ProbeBench : LinkBench {
    explicit ProbeBench(SimState state) : LinkBench(std::move(state)), probe(link, console) {}
    ~ProbeBench() { EXPECT_EQ(sim.state().protocolViolations, 0u); }
    std::ostringstream console;
    SwitchProbe probe;
};

SimState withVersion(SimState s, uint8_t version) {
    for (auto& bus : s.buses)
        if (bus) (*bus)[0x5D] = version;
    return s;
}

TEST(Probe, DetectionFindsTheSwitchWhereverTheCommandLinePoints) {
    struct Case {
        uint16_t switchBase, requested;
        uint8_t result;
        uint16_t baseInUse;
        size_t scratchWrites;  // writes of byte 0xF8 on chip 0
        const char* console;
    };
    const Case cases[] = {
        // Detected: the test runs in detection and again on the chosen base.
        {0x378, 0x278, 1, 0x378, 4, ""},
        {0x378, 0x378, 1, 0x378, 4, ""},
        {0x3BC, 0x378, 1, 0x3BC, 4, ""},
        {0x278, 0x3BC, 1, 0x278, 4, ""},
        // 0x2BC is never tried by detection: only the requested base finds it.
        {0x2BC, 0x2BC, 1, 0x2BC, 2, ""},
        {0x2BC, 0x378, 0, 0x378, 0, "Error : parallel port fail !\n"},
        // Nothing answers anywhere.
        {0x3F8, 0x378, 0, 0x378, 0, "Error : parallel port fail !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("switch on " + std::to_string(c.switchBase) + ", requested " + std::to_string(c.requested));
        ProbeBench b(SwitchSetup().portBase(c.switchBase).set(0, 0xF8, 0x3C).state());
        b.sim.setTracing(true);
        EXPECT_EQ(b.probe.probeSwitch(c.requested), c.result);
        EXPECT_EQ(b.link.port.portBase(), c.baseInUse);
        EXPECT_EQ(b.console.str(), c.console);
        EXPECT_EQ(b.trace(0).writesTo(0xF8), c.scratchWrites);
        EXPECT_EQ(b.sim.state().buses[0]->at(0xF8), 0x3C) << "the scratch byte is put back";
        EXPECT_EQ(b.sim.state().runningAccesses, 0u) << "the switch is in reset before any EEPROM traffic";
    }
}

TEST(Probe, ScratchByteTestWritesPatternAndRestoresOnlyOnSuccess) {
    const SwitchSetup atBase2BC = SwitchSetup().portBase(0x2BC).set(0, 0xF8, 0x3C);
    ProbeBench b(atBase2BC.state());
    b.link.port.setPortBase(0x2BC);
    b.sim.setTracing(true);
    EXPECT_TRUE(b.probe.cableTest());
    const std::vector<BusOp> expected = {{false, 0xF8, 0x3C}, {true, 0xF8, 0x55}, {false, 0xF8, 0x55}, {true, 0xF8, 0x3C}};
    EXPECT_EQ(b.trace(0).ops(), expected);

    // A write-protected scratch byte fails the test and is not written back.
    ProbeBench f(SwitchSetup(atBase2BC).writeProtect({0, 0xF8, 0xF8}).state());
    f.link.port.setPortBase(0x2BC);
    f.sim.setTracing(true);
    EXPECT_FALSE(f.probe.cableTest());
    const std::vector<BusOp> failed = {{false, 0xF8, 0x3C}, {true, 0xF8, 0x55}, {false, 0xF8, 0x3C}};
    EXPECT_EQ(f.trace(0).ops(), failed);
    EXPECT_EQ(f.sim.state().resetLine, 0) << "the test holds the switch in reset";
}

TEST(Probe, VersionByteDecidesBetweenSilenceMessageAndSuccess) {
    struct Case {
        uint8_t version;
        uint8_t result;
        const char* console;
        bool loaded;
    };
    const Case cases[] = {
        {0x9A, 0, "", false},                              // wrong high nibble: silent
        {0x5A, 0, "", false},
        {0xA5, 0, "Error : Incorrect Version !\n", false},  // bit 2 set
        {0xA4, 0, "Error : Incorrect Version !\n", false},
        {0xA1, 1, "", true},
        {0xAB, 1, "", true},                               // bit 3 is not checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        ProbeBench b(withVersion(SwitchSetup(16).state(), c.version));
        EXPECT_EQ(b.probe.probeSwitch(0x378), c.result);
        EXPECT_EQ(b.console.str(), c.console);
        const Image& config = b.link.images.ConfigImage;
        EXPECT_EQ(config[0] == b.sim.state().buses[0], c.loaded);
        if (!c.loaded) {
            EXPECT_EQ(config, Image{}) << "nothing is loaded on failure";
        }
        if (c.result) {
            for (const Bank& bank : b.link.images.DefaultImage) EXPECT_EQ(bank[0x5D], c.version);
        }
    }
}

TEST(Probe, ModelCodeGivesChipCountDefaultRowsAndLoadedBanks) {
    struct Case {
        uint8_t modelCode;
        uint8_t lastChip;
        int clearedPerRow;  // leading bytes of each forwarding-mask row set to 0
    };
    const Case cases[] = {{0, 0, 3}, {1, 0, 3}, {2, 1, 2}, {3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("model code " + std::to_string(c.modelCode));
        SimState s = SwitchSetup().state();
        s.modelCode = c.modelCode;
        for (int bus = 0; bus < 4; ++bus)  // distinct contents everywhere, bus 3 included
            for (int i = 0; i < 256; ++i)
                if (i != 0x5D && i != 0xF8) (*s.buses[bus])[i] = static_cast<uint8_t>(i ^ (bus * 0x41));
        ProbeBench b(s);
        // Defaults as a file might have left them: every mask byte 0xEE.
        for (Bank& bank : b.link.images.DefaultImage)
            for (int i = 0x30; i < 0x50; ++i) bank[i] = 0xEE;
        ASSERT_EQ(b.probe.probeSwitch(0x378), 1);
        EXPECT_EQ(b.link.lastChip(), c.lastChip);

        for (int bank = 0; bank < 4; ++bank)
            for (int row = 0x30; row < 0x50; row += 4)
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(b.link.images.DefaultImage[bank][row + i], i < c.clearedPerRow ? 0x00 : 0xEE)
                        << "bank " << bank << " offset " << row + i;

        const SimState after = b.sim.state();
        for (int bank = 0; bank < 4; ++bank) {
            const Bank expected = bank <= c.lastChip ? *after.buses[bank] : Bank{};  // bank 3 is never loaded
            EXPECT_EQ(b.link.images.ConfigImage[bank], expected) << "bank " << bank;
        }
        EXPECT_EQ(after.resetLine, 0) << "the switch stays held in reset";
    }
}

// The access after which the first read of `address` on `bus` completed,
// from the `n`-th such read on (counting from 0).
uint64_t readDoneAt(const WatchedRig& r, int bus, uint8_t address, int n = 0) {
    for (const WatchedRig::TimedOp& t : r.timedOps(bus))
        if (!t.op.write && t.op.address == address && n-- == 0) return t.at;
    ADD_FAILURE() << "no such read on bus " << bus;
    return 0;
}

// A bus that stops answering once the cable test has passed: however far
// the load got, start-up ends with "Error : parallel port fail !" and the
// reason, and the switch has its reset line back. A load of the bytes a
// dead bus reads (0x00, 0xFF) never passes for the switch's.
TEST(Probe, ALoadOnABusThatStopsAnsweringFails) {
    WatchedRig clean(SwitchSetup(16));
    clean.sim.setTracing(true);
    ASSERT_TRUE(clean.app.probeLink(0x378));
    // Each read's last bit is sampled a few accesses after the switch has
    // sent it; its acknowledge and STOP follow within a dozen.
    constexpr uint64_t Done = 12;
    const struct {
        const char* name;
        uint64_t strikeAfter;
        bool loadComplete;  // every byte of both chips read before the strike
    } points[] = {
        {"between the two reads of the version byte", readDoneAt(clean, 0, 0x5D) + Done, false},
        {"in chip 0's load", readDoneAt(clean, 0, 0x40), false},
        {"in chip 1's load, before its version byte", readDoneAt(clean, 1, 0x20), false},
        {"in chip 1's load, after its version byte", readDoneAt(clean, 1, 0xC0), false},
        {"after the last byte, before the read that proves the load", readDoneAt(clean, 1, 0xFF) + Done, true},
    };
    for (bool cablePulled : {true, false}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(cablePulled ? "cable pulled " : "SDA held low ") + p.name);
            SwitchSetup setup(16);
            if (cablePulled)
                setup.cablePulledAfter(p.strikeAfter);
            else
                setup.sdaLowAfter(p.strikeAfter);
            Rig r(setup);
            EXPECT_EQ(r.app.run(0x378, nullptr), 1);
            EXPECT_EQ(r.errors.str(),
                      "Error : parallel port fail !\nthe switch stopped answering while its EEPROMs were read\n");
            EXPECT_EQ(r.app.probe.failure(), SwitchProbe::Failure::StoppedAnswering);
            const SimState after = r.sim.state();
            if (!cablePulled) {
                EXPECT_EQ(after.resetLine, 1) << "running as before";
            }
            if (p.loadComplete) {
                for (int chip = 0; chip < 2; ++chip)
                    EXPECT_EQ(r.app.link.images.ConfigImage[chip], *after.buses[chip]) << "chip " << chip;
            }
        }
    }
}

// On a healthy switch the proof is one read of chip 0's version byte
// after the load, and nothing else.
TEST(Probe, TheLoadIsProvedByOneMoreRead) {
    ProbeBench b(SwitchSetup(24).state());
    b.sim.setTracing(true);
    ASSERT_EQ(b.probe.probeSwitch(0x378), 1);
    std::vector<BusOp> reads0;
    for (const BusOp& op : b.trace(0).ops())
        if (!op.write) reads0.push_back(op);
    const uint8_t version = b.sim.state().buses[0]->at(0x5D);
    // The cable test twice (detection, then the base in use), the version
    // twice, the load, and the proof.
    ASSERT_EQ(reads0.size(), 4u + 2u + 256u + 1u);
    EXPECT_EQ(reads0.back(), (BusOp{false, 0x5D, version}));
    EXPECT_EQ(b.trace(2).ops().back(), (BusOp{false, 0xFF, 0x00})) << "chip 2's load comes before the proof";
    EXPECT_EQ(b.link.port.currentBus(), 0);
}

TEST(Probe, FailedProbeGivesEveryResetLineBackAsItWas) {
    struct Case {
        const char* name;
        SimState state;
        uint8_t resetLineBefore;
        uint64_t releases;
    };
    SimState running = withVersion(SwitchSetup().state(), 0xA5);
    SimState held = running;
    held.resetLine = 0;
    SimState silent = withVersion(SwitchSetup().state(), 0x9A);
    SimState noCable = SwitchSetup().state();
    noCable.buses[0].reset();
    const Case cases[] = {
        // The line goes back up: that is one release of the switch.
        {"incorrect version, switch was running", running, 1, 1},
        {"incorrect version, switch was held", held, 0, 0},
        {"wrong version nibble", silent, 1, 1},
        {"cable test fails on every port", noCable, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState s = c.state;
        s.resetLine = c.resetLineBefore;
        Rig rig(s);
        EXPECT_FALSE(rig.app.startLink(0x378, nullptr));
        const SimState after = rig.sim.state();
        EXPECT_EQ(after.resetLine, c.resetLineBefore);
        EXPECT_EQ(after.resetReleases, c.releases);
        EXPECT_EQ(after.runningAccesses, 0u);
    }

    // A successful probe keeps the switch held.
    Rig ok;
    EXPECT_TRUE(ok.app.startLink(0x278, nullptr));
    EXPECT_EQ(ok.sim.state().resetLine, 0);
    EXPECT_EQ(ok.sim.state().resetReleases, 0u);
    EXPECT_EQ(ok.errors.str(), "");
}

}  // namespace
}  // namespace morvale::testing
