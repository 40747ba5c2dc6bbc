// Every operation's traffic on the port, held against a recorded digest:
// each register access (direction, address, value) with the clock's reading
// at that moment, and what the operation left behind (every EEPROM, the
// VLAN file, the messages, the screen, the command's output and status).
// A change meant to keep behaviour must leave every digest as it is; one
// that changes behaviour on purpose rewrites the file:
//
//     MORVALE_GOLDEN_WRITE=1 build/tests/test_app --gtest_filter='BusTraceGolden.*'
//
// and the diff of tests/app/bus_traces.golden shows which operations changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "access/VlanFile.h"
#include "app/BackupCommand.h"
#include "app/DetectCommand.h"
#include "app/RestoreCommand.h"
#include "app/ShowCommand.h"
#include "platform/Termination.h"
#include "rig/Rig.h"
#include "rig/VlanScreen.h"

namespace morvale::testing {
namespace {

const std::string GoldenPath = std::string(MORVALE_TESTS_DIR) + "/app/bus_traces.golden";

// FNV-1a, 64 bits: enough to tell any two traces apart in practice.
class Digest {
public:
    void add(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001B3ull;
    }
    void add(const std::string& text) {
        add(text.data(), text.size());
        add(uint64_t{text.size()});
    }
    void add(uint64_t value) { add(&value, sizeof value); }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

// Records the rig's port traffic from the moment it is attached.
class TraceRecorder {
public:
    explicit TraceRecorder(Rig& rig) : rig_(rig) {
        rig.port.onAccess = [this](bool write, uint16_t address, uint8_t value) {
            ++accesses_;
            digest_.add(uint64_t{write} << 24 | uint64_t{address} << 8 | value);
            digest_.add(static_cast<uint64_t>(rig_.clock.monotonic().count()));
        };
    }
    ~TraceRecorder() { rig_.port.onAccess = nullptr; }

    // The line for the golden file: the traffic, then the state it left.
    std::string line(const std::string& name, const std::string& output = "") {
        Digest d = digest_;
        d.add(static_cast<uint64_t>(rig_.clock.monotonic().count()));
        d.add(rig_.clock.secondsOfDay());
        const SimState state = rig_.sim.state();
        for (const auto& bus : state.buses) {
            d.add(uint64_t{bus.has_value()});
            if (bus) d.add(bus->data(), bus->size());
        }
        d.add(uint64_t{state.resetLine});
        d.add(state.resetReleases);
        std::ifstream file(VlanFileName, std::ios::binary);
        d.add(file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("(no file)"));
        for (const std::string& m : rig_.console.statusMessages()) d.add(m);
        for (int row = 1; row <= 25; ++row) d.add(rig_.console.rowText(row));
        d.add(output);
        std::ostringstream out;
        out << name << " accesses=" << accesses_ << " end=" << rig_.clock.monotonic().count() << " digest=" << std::hex
            << d.value();
        return out.str();
    }

private:
    Rig& rig_;
    Digest digest_;
    uint64_t accesses_ = 0;
};

// The recorded lines, and the ones this run produced; the file is
// rewritten at the end of the run when asked.
class Golden {
public:
    static Golden& instance() {
        static Golden golden;
        return golden;
    }
    void check(const std::string& line) {
        const std::string name = line.substr(0, line.find(' '));
        produced_[name] = line;
        if (writing_) return;
        const auto it = recorded_.find(name);
        if (it == recorded_.end()) {
            ADD_FAILURE() << "no recorded trace for " << name << "; produced: " << line;
        } else {
            EXPECT_EQ(line, it->second) << "the traffic or the outcome of " << name << " changed";
        }
    }
    ~Golden() {
        if (!writing_) return;
        for (const auto& [name, line] : produced_) recorded_[name] = line;
        std::ofstream out(GoldenPath);
        for (const auto& [name, line] : recorded_) out << line << "\n";
    }

private:
    Golden() : writing_(std::getenv("MORVALE_GOLDEN_WRITE") != nullptr) {
        std::ifstream in(GoldenPath);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) recorded_[line.substr(0, line.find(' '))] = line;
        if (!writing_) {
            EXPECT_FALSE(recorded_.empty()) << GoldenPath << " holds no traces";
        }
    }
    bool writing_;
    std::map<std::string, std::string> recorded_, produced_;
};

// A switch configured away from the defaults on every chip: aging time, a
// flow control bit, a trunk, forwarding masks, two static MAC entries (one
// on a port that trunk 1 takes) and two stored VLANs, in the VLAN EEPROM or
// the VLAN file.
SwitchSetup configured(int ports, bool vlanEeprom) {
    SwitchSetup setup(ports);
    const SimState fresh = setup.state();
    setup.vlanEeprom(vlanEeprom).storedVlans({0x00000003, 0x00000FFC}).staticMacs({{1, 1, 0x55}, {5, 5, 0x66}});
    setup.setInEveryChip(0x02, 0x99);
    for (int chip = 0; chip < setup.chips(); ++chip)
        setup.set(chip, 0x22, static_cast<uint8_t>((*fresh.buses[static_cast<size_t>(chip)])[0x22] | 0x01))
            .set(chip, 0x33, static_cast<uint8_t>(0x0F + chip));
    return setup;
}

struct Variant {
    int ports;
    bool vlanEeprom;
    std::string name() const { return std::to_string(ports) + (vlanEeprom ? "/eeprom" : "/file"); }
};
const std::vector<Variant> Variants = {{8, true}, {8, false}, {16, true}, {16, false}, {24, true}, {24, false}};

// Runs `keys` on a screen of a started rig, recording from the first key.
void screenCase(const std::string& name, Screen& (*screen)(Rig&), const std::string& keys) {
    for (const Variant& v : Variants) {
        SCOPED_TRACE(name + " " + v.name());
        Rig r(configured(v.ports, v.vlanEeprom));
        ASSERT_TRUE(r.start());
        TraceRecorder trace(r);
        r.run(screen(r), keys);
        Golden::instance().check(trace.line(name + ":" + v.name()));
    }
}

TEST(BusTraceGolden, StartUp) {
    for (const Variant& v : Variants) {
        Rig r(configured(v.ports, v.vlanEeprom));
        TraceRecorder trace(r);
        ASSERT_TRUE(r.start());
        Golden::instance().check(trace.line("start-up:" + v.name()));
    }
}

TEST(BusTraceGolden, SystemConfigurationApply) {
    screenCase("system-apply", [](Rig& r) -> Screen& { return r.screens().systemConfig; },
               keys({Tab, "3", Enter, Enter, Esc}));
    screenCase("system-disable", [](Rig& r) -> Screen& { return r.screens().systemConfig; },
               keys({Space, Tab, Enter, Esc}));
}

TEST(BusTraceGolden, PortConfigurationApply) {
    // Flow control of port 1, then back to APPLY (EXIT, APPLY) and Enter.
    screenCase("port-apply", [](Rig& r) -> Screen& { return r.screens().portConfig; }, " \b\b\r\x1b");
    // Security of port 1 (its static MAC entry allows it), the next port's
    // flow control, APPLY.
    screenCase("port-security", [](Rig& r) -> Screen& { return r.screens().portConfig; },
               repeat('\t', 8) + " \t \b\b\b\b\b\b\b\b\b\b\b\r\x1b");
}

TEST(BusTraceGolden, TrunkApply) {
    for (const Variant& v : Variants) {
        for (const char* which : {"on", "off"}) {
            SCOPED_TRACE(v.name() + " " + which);
            SwitchSetup setup = configured(v.ports, v.vlanEeprom);
            if (std::string(which) == "off") setup.trunks({1});
            Rig r(setup);
            ASSERT_TRUE(r.start());
            TraceRecorder trace(r);
            Screen& screen = r.screens().trunkPorts;
            // Trunk 1 turned over, APPLY, Yes.
            r.run(screen, " " + repeat('\t', screen.itemCount - 2) + "\r\t\r\x1b");
            Golden::instance().check(trace.line(std::string("trunk-") + which + ":" + v.name()));
        }
    }
}

TEST(BusTraceGolden, VlanApply) {
    const std::vector<std::pair<std::string, std::vector<std::vector<int>>>> cases = {
        {"vlan-two", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"vlan-one-port-left", {{1, 2, 3, 4}, {5, 6, 7}}},
        {"vlan-singles", {{1}, {2}, {3}}},
        {"vlan-unchanged", {}},
    };
    for (const auto& [name, toggles] : cases) {
        for (const Variant& v : Variants) {
            SCOPED_TRACE(name + " " + v.name());
            VlanScreenRig r(configured(v.ports, v.vlanEeprom));
            ASSERT_TRUE(r.start());
            TraceRecorder trace(r);
            VlanKeys keys(v.ports);
            for (size_t i = 0; i < toggles.size(); ++i) {
                if (i > 0) keys.next();
                keys.toggle(toggles[i]);
            }
            r.run(keys.apply().keys() + "\x1b");
            Golden::instance().check(trace.line(name + ":" + v.name()));
        }
    }
}

TEST(BusTraceGolden, StaticMacApply) {
    // A third entry typed (a port, an address with a blank octet), then Up
    // twice to EXIT, back one to APPLY and Enter; then a port refused.
    screenCase("mac-apply", [](Rig& r) -> Screen& { return r.screens().staticMac; },
               keys({Tab, Tab, Tab, Tab, "3", Enter, "a", Right, "1122334455", Enter, Up, Up, Backspace, Enter, Esc}));
    screenCase("mac-refused", [](Rig& r) -> Screen& { return r.screens().staticMac; },
               keys({Tab, Tab, Tab, Tab, "99", Enter, Up, Up, Backspace, Enter, Esc}));
}

TEST(BusTraceGolden, FactoryReset) {
    screenCase("factory-reset", [](Rig& r) -> Screen& { return r.screens().factoryReset; }, "\t\r");
}

TEST(BusTraceGolden, SystemReset) {
    for (const Variant& v : Variants) {
        Rig r(configured(v.ports, v.vlanEeprom));
        ASSERT_TRUE(r.start());
        TraceRecorder trace(r);
        int status = -1;
        try {
            r.run(r.screens().systemReset, "\t\r");
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        Golden::instance().check(trace.line("system-reset:" + v.name(), std::to_string(status)));
    }
}

// The commands, each on a fresh rig from the probe on.
struct CommandRun {
    explicit CommandRun(const SwitchSetup& setup) : r(setup), trace(r) {}
    std::string output(int status) const { return std::to_string(status) + out.str() + "|" + r.errors.str(); }
    Rig r;
    TraceRecorder trace;
    std::ostringstream out;
};

TEST(BusTraceGolden, ShowAndDetect) {
    for (const Variant& v : Variants) {
        for (ShowFormat format : {ShowFormat::Text, ShowFormat::Json}) {
            CommandRun run(configured(v.ports, v.vlanEeprom));
            const int status = showConfiguration(run.r.app, 0x378, format, run.out, run.r.errors);
            Golden::instance().check(run.trace.line(
                std::string(format == ShowFormat::Json ? "show-json:" : "show:") + v.name(), run.output(status)));
        }
        CommandRun run(configured(v.ports, v.vlanEeprom));
        const int status = detectPorts(run.r.app, 0x378, run.out, run.r.errors);
        Golden::instance().check(run.trace.line("detect:" + v.name(), run.output(status)));
    }
}

TEST(BusTraceGolden, BackupAndRestore) {
    for (const Variant& v : Variants) {
        SCOPED_TRACE(v.name());
        std::string backup, vlanFile;
        {
            CommandRun run(configured(v.ports, v.vlanEeprom));
            BackupCommand command("switch.bak", false, 0x378, std::nullopt, run.out, run.r.errors);
            ASSERT_TRUE(command.prepare());
            const int status = command.run(run.r.app);
            backup = fileContents(run.r.dir.path() / "switch.bak");
            Golden::instance().check(run.trace.line("backup:" + v.name(), run.output(status) + backup));
        }
        // Onto a factory-fresh switch: a dry run, then the restore.
        for (bool dryRun : {true, false}) {
            CommandRun run(SwitchSetup(v.ports).vlanEeprom(v.vlanEeprom));
            writeFile("switch.bak", backup);
            RestoreCommand command("switch.bak", dryRun, 0x378, run.out, run.r.errors);
            ASSERT_TRUE(command.prepare());
            const int status = command.run(run.r.app);
            Golden::instance().check(
                run.trace.line(std::string(dryRun ? "restore-dry:" : "restore:") + v.name(), run.output(status)));
        }
    }
}

}  // namespace
}  // namespace morvale::testing
