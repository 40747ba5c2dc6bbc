// Every operation that changes the switch's EEPROMs, struck in the middle:
// by a line fault (the cable pulled, SDA held low) at a spread of points,
// and by termination signals.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "rig/WatchedRig.h"
#include "platform/Termination.h"

namespace morvale::testing {
namespace {

// A 16-port switch with a VLAN EEPROM, bytes of its two chips set as given.
SwitchSetup sixteenPorts(std::initializer_list<std::pair<unsigned, uint8_t>> bytes = {}) {
    SwitchSetup setup(16);
    for (const auto& [address, value] : bytes) setup.setInEveryChip(address, value);
    return setup;
}

// One EEPROM-changing operation: its switch, the start-up before it, and
// the operation itself.
struct Operation {
    const char* name;
    std::function<SwitchSetup()> setup;
    bool afterStartUp;  // false: the operation is the start-up (the probe's cable test)
    std::function<void(WatchedRig&)> act;
    const char* okMessage;    // shown on success; null where none is
    const char* failMessage;  // shown on failure
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        // Aging off on a switch whose aging bytes then read 0x00: a bus
        // that reads zeros agrees with the APPLY's own read-back.
        {"System Configuration APPLY", [] { return sixteenPorts({{0x00, 0x10}, {0x02, 0x00}}); }, true,
         [](WatchedRig& r) { r.run(r.screens().systemConfig, " \t\r\x1b"); }, "OK !", "Apply data fail !"},
        {"Static MAC Address APPLY", [] { return sixteenPorts(); }, true,
         [](WatchedRig& r) { r.run(r.screens().staticMac, "3\ra" + Right + "1122334455\r" + Up + "\b\r\x1b"); },
         "OK !", "Apply data fail !"},
        {"Port Configuration APPLY", [] { return sixteenPorts(); }, true,
         [](WatchedRig& r) {
             Screen& screen = r.screens().portConfig;
             r.run(screen, " " + repeat('\t', screen.itemCount - 2) + "\r\x1b");
         },
         "OK !", "Apply data fail !"},
        {"Trunk Port Assignment APPLY", [] { return sixteenPorts(); }, true,
         [](WatchedRig& r) {
             Screen& screen = r.screens().trunkPorts;
             r.run(screen, " " + repeat('\t', screen.itemCount - 2) + "\r\x1b");
         },
         "OK !", "Apply data fail !"},
        // Trunk 1 with a static MAC entry of port 2 to re-point: the
        // re-pointing comes after the read-back of the trunk bits.
        {"Trunk Port Assignment APPLY re-pointing a static MAC entry",
         [] {
             return sixteenPorts({{0x5F, 0x67}, {0x60, 0x01}, {0x61, 0x01}, {0x62, 0x02}, {0x67, 0x0B}});
         },
         true,
         [](WatchedRig& r) {
             Screen& screen = r.screens().trunkPorts;
             r.run(screen, " " + repeat('\t', screen.itemCount - 2) + "\r\x1b");
         },
         "OK !", "Apply data fail !"},
        // A VLAN of ports 1 and 2: the masks, then the VLAN store.
        {"VLAN Mapping APPLY", [] { return sixteenPorts(); }, true,
         [](WatchedRig& r) { r.run(r.screens().vlanMapping, " \t " + repeat('\t', 17) + "\r\x1b"); }, "OK !",
         "Apply data fail !"},
        {"Factory Reset",
         [] {  // and a stored VLAN: bytes 0 to 3 of the VLAN EEPROM 0x03
             return sixteenPorts({{0x02, 0x66}, {0x22, 0x01}, {0x33, 0x00}}).storedVlans({0x03030303});
         },
         true, [](WatchedRig& r) { r.run(r.screens().factoryReset, "\t\r\x1b"); }, "OK !",
         "Factory reset fail !"},
        {"cable test", [] { return sixteenPorts({{0xF8, 0x3C}}); }, false,
         [](WatchedRig& r) { r.app.startLink(0x378, nullptr); }, nullptr, "Error : parallel port fail !"},
    };
    return all;
}

// The operation run without a fault: where it starts and ends in register
// accesses, where the STOP of its last write to a switch chip falls, and
// what every EEPROM holds before and after.
struct CleanRun {
    uint64_t start = 0, lastWrite = 0, end = 0;
    Eeproms before, after;
};

CleanRun cleanRun(const Operation& op) {
    WatchedRig r(op.setup());
    r.sim.setTracing(true);
    CleanRun p;
    p.before = r.eeproms();
    if (op.afterStartUp) {
        EXPECT_TRUE(r.start());
    }
    p.start = r.accesses;
    op.act(r);
    p.end = r.accesses;
    p.after = r.eeproms();
    const int chips = r.app.link.lastChip() + 1;
    for (int b = 0; b < chips; ++b)
        for (size_t stop : r.trace(b).writeStops())
            if (r.eventAt[b][stop] > p.start) p.lastWrite = std::max(p.lastWrite, r.eventAt[b][stop]);
    // Without these the scans below would strike nothing.
    EXPECT_LT(p.start, p.lastWrite) << op.name;
    EXPECT_LT(p.lastWrite, p.end) << op.name;
    if (op.okMessage) {
        EXPECT_NE(p.before, p.after) << op.name << " changes the switch";
    }
    return p;
}

// Points from `first` to `last`, evenly spread, and `extra` ones.
std::vector<uint64_t> spread(uint64_t first, uint64_t last, int steps, std::initializer_list<uint64_t> extra) {
    std::vector<uint64_t> points;
    for (int k = 0; k <= steps; ++k) points.push_back(first + (last - first) * static_cast<uint64_t>(k) / steps);
    points.insert(points.end(), extra);
    return points;
}

bool shown(const MemoryConsole& console, const char* message) {
    if (!message) return false;
    for (const std::string& m : console.statusMessages())
        if (m == message) return true;
    return false;
}

// Wherever the line dies, "OK !" is shown only when every chip holds what
// the operation applied, with a checksum that verifies; a fault before the
// operation's last write has landed always shows the failure.
TEST(MidOperation, ADeadBusNeverPassesAsSuccess) {
    for (const Operation& op : operations()) {
        if (!op.okMessage) continue;
        SCOPED_TRACE(op.name);
        const CleanRun p = cleanRun(op);
        for (const LineFault& fault : LineFaults) {
            SCOPED_TRACE(fault.name);
            for (uint64_t at : spread(p.start, p.end, 16, {p.lastWrite - 1, p.lastWrite})) {
                SCOPED_TRACE("fault after access " + std::to_string(at) + " (operation " + std::to_string(p.start) +
                             " to " + std::to_string(p.end) + ", last write " + std::to_string(p.lastWrite) + ")");
                SwitchSetup setup = op.setup();
                (setup.*fault.strikeAfter)(at);
                WatchedRig r(setup);
                EXPECT_TRUE(r.start());
                op.act(r);
                const bool ok = shown(r.console, op.okMessage);
                EXPECT_NE(ok, shown(r.console, op.failMessage)) << "exactly one outcome is shown";
                if (at < p.lastWrite) {
                    EXPECT_FALSE(ok) << "the fault strikes before the last write has landed";
                }
                if (!ok) continue;
                const Eeproms now = r.eeproms();
                for (int c = 0; c <= r.app.link.lastChip(); ++c) {
                    EXPECT_EQ(*now[c], *p.after[c]) << "chip " << c << " holds what was applied";
                    EXPECT_EQ(sumWithChecksum(*now[c]), 0) << "chip " << c;
                }
            }
        }
    }
}

// A signal anywhere up to the operation's last write: the program leaves
// with the first signal's status, showing no outcome, and every EEPROM holds
// either what it held before or everything the operation writes, with
// checksums that verify (the cable test's scratch byte is back). A second
// signal meanwhile changes nothing.
TEST(MidOperation, SignalsWaitForTheEndOfTheSequence) {
    HandlersInstalled handlers;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        const CleanRun p = cleanRun(op);
        for (uint64_t at : spread(p.start + 1, p.lastWrite, 6, {p.lastWrite - 1})) {
            SCOPED_TRACE("SIGTERM at access " + std::to_string(at) + ", SIGINT 400 later (operation " +
                         std::to_string(p.start) + " to " + std::to_string(p.end) + ", last write " +
                         std::to_string(p.lastWrite) + ")");
            WatchedRig r(op.setup());
            if (op.afterStartUp) {
                EXPECT_TRUE(r.start());
            }
            r.signals = {{at, SIGTERM}, {at + 400, SIGINT}};
            try {
                op.act(r);
                ADD_FAILURE() << "the operation ended normally";
            } catch (const ProgramExit& exit) {
                EXPECT_EQ(exit.status, 128 + SIGTERM);
            }
            TerminationSignals::clear();
            EXPECT_FALSE(shown(r.console, op.okMessage));
            EXPECT_FALSE(shown(r.console, op.failMessage));
            const Eeproms now = r.eeproms();
            EXPECT_TRUE(now == p.before || now == p.after) << "the operation ran wholly or not at all";
            for (int c = 0; c <= r.app.link.lastChip(); ++c) EXPECT_EQ(sumWithChecksum(*now[c]), 0) << "chip " << c;
        }
    }
}

}  // namespace
}  // namespace morvale::testing
