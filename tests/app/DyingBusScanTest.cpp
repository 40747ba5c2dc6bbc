// Every operation that reads or changes the switch's EEPROMs, struck by a
// line fault (the cable pulled, SDA held low) at every k-th register access
// of its whole span and at the start of each of its phases (a run of reads
// or writes on one bus). One oracle: whenever the operation says it
// succeeded, every chip, the VLAN store and the files hold what a run
// without the fault leaves and the operation says what that run says;
// whenever it says it failed, it says the failure the point calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/BackupCommand.h"
#include "app/RestoreCommand.h"
#include "app/ShowCommand.h"
#include "platform/Termination.h"
#include "rig/WatchedRig.h"

namespace morvale::testing {
namespace {

namespace fs = std::filesystem;

// What an operation said, and whether that was success.
struct Said {
    bool ok = false;
    std::string text;  // the status lines, or the command's output and then its errors
    std::string errors;
    bool unchanged = false;  // the chips, the VLAN store and the files are as before
};

// What the operations leave that the program speaks for: every chip's
// EEPROM, the VLAN EEPROM's list, and the files of the directory.
struct Kept {
    std::vector<Eeprom> chips;
    std::vector<uint8_t> vlanList;  // bytes 0x00 to 0x3F, none without a VLAN EEPROM
    std::map<std::string, std::string> files;
    bool operator==(const Kept&) const = default;
};

Kept keptBy(const Rig& r, int chips) {
    Kept k;
    const SimState s = r.sim.state();
    for (int c = 0; c < chips; ++c) k.chips.push_back(*s.buses[static_cast<size_t>(c)]);
    if (s.buses[chipmap::VlanBus]) {
        const Eeprom& vlan = *s.buses[chipmap::VlanBus];
        k.vlanList.assign(vlan.begin(), vlan.begin() + 0x40);
    }
    for (const auto& entry : fs::directory_iterator(r.dir.path()))
        k.files[entry.path().filename().string()] =
            entry.is_regular_file() ? fileContents(entry.path()) : std::string("(not a regular file)");
    return k;
}

// Where a run without the fault stands in its accesses: every byte
// operation on every bus, in order.
struct Phases {
    std::vector<std::pair<int, WatchedRig::TimedOp>> ops;  // (bus, operation)

    // The access after which the n-th (from 0) such operation after `after` completed.
    uint64_t nth(int bus, bool write, uint8_t address, int n, uint64_t after = 0) const {
        for (const auto& [b, t] : ops)
            if (t.at > after && b == bus && t.op.write == write && t.op.address == address && n-- == 0) return t.at;
        ADD_FAILURE() << "no such operation on bus " << bus;
        return 0;
    }
    // The start of every run of reads or of writes on one bus within
    // (from, to]: the access of its first operation's completion.
    std::vector<uint64_t> runStarts(uint64_t from, uint64_t to) const {
        std::vector<uint64_t> starts;
        int bus = -1;
        bool write = false;
        for (const auto& [b, t] : ops) {
            if (t.at <= from || t.at > to) continue;
            if (b != bus || t.op.write != write) starts.push_back(t.at);
            bus = b;
            write = t.op.write;
        }
        return starts;
    }
};

Phases phasesOf(const WatchedRig& r) {
    Phases p;
    for (int bus = 0; bus < 4; ++bus)
        for (const WatchedRig::TimedOp& t : r.timedOps(bus)) p.ops.push_back({bus, t});
    std::stable_sort(p.ops.begin(), p.ops.end(),
                     [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
    return p;
}

// The failures one point may show: the ones of the phase it fell in, and
// of the phase next to it when it fell this close to their boundary (a
// byte's last bit is sampled a few accesses after the switch sent it).
constexpr uint64_t Blur = 16;

struct Boundary {
    uint64_t at;          // the phase ends once this access has completed
    std::string failure;  // what a fault before it makes the operation say
};

std::vector<std::string> failuresAt(const std::vector<Boundary>& phases, uint64_t at) {
    std::vector<std::string> allowed;
    for (const Boundary& b : phases) {
        if (at + Blur < b.at) {
            allowed.push_back(b.failure);
            break;
        }
        if (at <= b.at + Blur) allowed.push_back(b.failure);
    }
    return allowed;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string describe(const std::vector<std::string>& allowed) {
    std::string text;
    for (const std::string& a : allowed) text += " [" + a + "]";
    return text;
}

// A 16-port switch with a VLAN EEPROM, bytes of its two chips set as given.
SwitchSetup sixteenPorts(std::initializer_list<std::pair<unsigned, uint8_t>> bytes = {}) {
    SwitchSetup setup(16);
    for (const auto& [address, value] : bytes) setup.setInEveryChip(address, value);
    return setup;
}

// One operation of the table.
struct Operation {
    std::string name;
    std::function<SwitchSetup()> setup;
    std::function<void()> files;  // put into the rig's directory before it starts
    bool startUpFirst;            // a screen's operation: start-up runs before, unstruck
    std::function<Said(Rig&)> act;
    // Whether what a failed run said is the failure the point calls for;
    // "" when it is, else what is wrong.
    std::function<std::string(const Said&, const Phases&, uint64_t at)> judge;
    uint64_t k;  // the stride of the points, in register accesses
    bool canFail = true;
};

// A screen's operation: "OK !" is success, and a failure shows one of
// `failures`. `keys` are pressed on the screen, which starts with its
// settings refresh.
Operation onScreen(std::string name, std::function<SwitchSetup()> setup, Screen& (*screen)(Morvale&),
                   std::function<std::string(Morvale&)> keys, std::vector<std::string> failures, uint64_t k) {
    auto act = [screen, keys](Rig& r) {
        r.console.clearStatusMessages();
        r.run(screen(r.app), keys(r.app));
        const std::vector<std::string>& shown = r.console.statusMessages();
        return Said{std::find(shown.begin(), shown.end(), "OK !") != shown.end(), joined(shown), ""};
    };
    auto judge = [failures](const Said& said, const Phases&, uint64_t) -> std::string {
        for (const std::string& failure : failures)
            if (said.text.find(failure) != std::string::npos) return "";
        // Nothing was claimed either way: a question answered No, a refusal.
        if (said.unchanged) return "";
        return "none of the failures shown:" + describe(failures) + ", and the switch changed";
    };
    return {std::move(name), std::move(setup), [] {}, true, act, judge, k};
}

// System Reset: it releases the switch whether or not the bus answers and
// ends the program with status 0; it never fails, and changes no EEPROM.
Operation systemResetOperation(uint64_t k) {
    auto act = [](Rig& r) {
        r.console.clearStatusMessages();
        try {
            r.run(r.screens().systemReset, "\t\r");
        } catch (const ProgramExit& exit) {
            return Said{exit.status == 0, joined(r.console.statusMessages()) + "status " + std::to_string(exit.status),
                        ""};
        }
        return Said{false, "the program went on", ""};
    };
    auto judge = [](const Said& said, const Phases&, uint64_t) { return "System Reset failed: " + said.text; };
    return {"SystemReset", [] { return sixteenPorts(); }, [] {}, true, act, judge, k, false};
}

// The probe's phases, which every command starts with, and the VLAN
// store's read after it: where they end and what a fault before that end
// makes the command say.
std::vector<Boundary> probePhases(const Phases& p, const std::string& afterLoad) {
    const uint64_t cableTest = p.nth(0, false, 0xF8, 3);  // the check read of the second cable test
    const uint64_t version = p.nth(0, false, 0x5D, 0, cableTest);
    const uint64_t loadEnd = p.nth(1, false, 0xFF, 0);  // the last chip's last byte
    const uint64_t proof = p.nth(0, false, 0x5D, 0, loadEnd);
    const uint64_t stillAnswered = p.nth(0, false, 0x5D, 0, proof);
    return {
        {cableTest, "Error : parallel port fail !\n"},
        {version, "morvale: the switch's EEPROM has a format this program does not know (version byte XX)\n"},
        {proof, "Error : parallel port fail !\nthe switch stopped answering while its EEPROMs were read\n"},
        {stillAnswered, "morvale: the switch stopped answering while its VLAN store was read" + afterLoad + "\n"},
    };
}

// Whether `errors` is one of `allowed` ("XX" standing for the version byte
// a dead bus reads: 00 or ff).
bool oneOf(const std::string& errors, const std::vector<std::string>& allowed) {
    for (std::string a : allowed) {
        if (const size_t at = a.find("XX"); at != std::string::npos) {
            if (errors == a.replace(at, 2, "ff") || errors == a.replace(at, 2, "00")) return true;
        } else if (errors == a) {
            return true;
        }
    }
    return false;
}

// A command: status 0 is success; its output and errors are what it said.
Operation command(std::string name, std::function<SwitchSetup()> setup, std::function<void()> files,
                  std::function<int(Morvale&, std::ostream&, std::ostream&)> run, std::string afterLoad,
                  bool writesAfterLoad, uint64_t k) {
    auto act = [run](Rig& r) {
        // Its errors go where the probe's do, as both go to the standard error.
        std::ostringstream out;
        const int status = run(r.app, out, r.errors);
        return Said{status == 0, out.str() + "--\n" + r.errors.str(), r.errors.str()};
    };
    auto judge = [afterLoad, writesAfterLoad](const Said& said, const Phases& p, uint64_t at) -> std::string {
        const std::vector<Boundary> phases = probePhases(p, afterLoad);
        std::vector<std::string> allowed = failuresAt(phases, at);
        // Past the VLAN store's read a restore writes and reads back.
        const bool writing = writesAfterLoad && at + Blur >= phases.back().at;
        if (writing && said.errors.starts_with("morvale: restore from x.bak incomplete: ")) return "";
        if (said.errors.empty() || !oneOf(said.errors, allowed))
            return "said " + said.text + "; the point calls for one of" + describe(allowed) +
                   (writing ? " or an incomplete restore" : "");
        if (!said.text.starts_with("--\n")) return "it printed " + said.text + " as if it were the switch";
        return "";
    };
    return {std::move(name), std::move(setup), std::move(files), false, act, judge, k};
}

// Every chip configured away from the defaults and two VLANs stored: what a
// backup saves and a restore puts back.
SwitchSetup configured(bool vlanEeprom) {
    return sixteenPorts({{0x02, 0x99}, {0x22, 0x01}, {0x33, 0x0F}})
        .vlanEeprom(vlanEeprom)
        .storedVlans({portSet({1, 2}), portSet({3, 4, 5, 6})})
        .staticMacs({{2, 2, 0x55}});
}

// The backup that the restore scanned below writes back, made once.
const std::string& savedBackup() {
    static const std::string text = [] {
        WatchedRig source(configured(true));
        std::ostringstream out, errors;
        BackupCommand backup("x.bak", false, 0x378, std::nullopt, out, errors);
        EXPECT_TRUE(backup.prepare());
        EXPECT_EQ(backup.run(source.app), 0) << errors.str();
        return fileContents("x.bak");
    }();
    return text;
}

Screen& systemConfig(Morvale& m) { return screensOf(m).systemConfig; }
Screen& staticMac(Morvale& m) { return screensOf(m).staticMac; }
Screen& portConfig(Morvale& m) { return screensOf(m).portConfig; }
Screen& trunkPorts(Morvale& m) { return screensOf(m).trunkPorts; }
Screen& vlanMapping(Morvale& m) { return screensOf(m).vlanMapping; }
Screen& factoryReset(Morvale& m) { return screensOf(m).factoryReset; }

// APPLY, then `after`: the keys of a screen whose APPLY is its
// second-last item, from its first item once `first` has been pressed there.
std::function<std::string(Morvale&)> thenApply(Screen& (*screen)(Morvale&), std::string first,
                                               std::string after = "\x1b") {
    return [screen, first, after](Morvale& m) {
        return first + repeat('\t', screen(m).itemCount - 2) + "\r" + after;
    };
}
std::function<std::string(Morvale&)> pressed(std::string keys) {
    return [keys](Morvale&) { return keys; };
}

const std::vector<Operation>& operations() {
    const auto none = [] {};
    const std::vector<std::string> applyFailed = {"Apply data fail !\n"};
    const std::vector<std::string> resetFailed = {"Factory reset fail !\n"};
    // Ports 1 and 2 in VLAN 1: cells 1 and 2, then on to APPLY.
    const std::string vlan12 = " \t " + repeat('\t', 17) + "\r\x1b";
    const auto show = [](Morvale& app, std::ostream& out, std::ostream& errors) {
        return showConfiguration(app, 0x378, ShowFormat::Text, out, errors);
    };
    const auto backUp = [](Morvale& app, std::ostream& out, std::ostream& errors) {
        BackupCommand backup("y.bak", false, 0x378, std::nullopt, out, errors);
        return backup.prepare() ? backup.run(app) : -1;
    };
    const auto restore = [](Morvale& app, std::ostream& out, std::ostream& errors) {
        RestoreCommand command("x.bak", false, 0x378, out, errors);
        return command.prepare() ? command.run(app) : -1;
    };
    const auto backupToRestore = [] { writeFile("x.bak", savedBackup()); };
    static const std::vector<Operation> all = {
        // Aging off on a switch whose aging bytes then read 0x00: a bus that
        // reads zeros agrees with the APPLY's own read-back.
        onScreen("SystemConfigurationApply", [] { return sixteenPorts({{0x00, 0x10}, {0x02, 0x00}}); },
                 systemConfig, pressed(" \t\r\x1b"), applyFailed, 499),
        onScreen("StaticMacAddressApply", [] { return sixteenPorts(); }, staticMac,
                 pressed("3\ra" + Right + "1122334455\r" + Up + "\b\r\x1b"), applyFailed, 1499),
        onScreen("PortConfigurationApply", [] { return sixteenPorts(); }, portConfig, thenApply(portConfig, " "),
                 applyFailed, 599),
        // With VLANs stored: the question, Yes, and the store's clear first.
        onScreen("TrunkApplyClearingTheVlanStore", [] { return sixteenPorts().storedVlans({portSet({1, 2, 3})}); },
                 trunkPorts, thenApply(trunkPorts, " ", "\t\r\x1b"), applyFailed, 997),
        // A static MAC entry of port 2 on trunk 1 to re-point, after the
        // read-back of the trunk bits.
        onScreen("TrunkApplyRepointingAStaticMacEntry",
                 [] { return sixteenPorts({{0x5F, 0x67}, {0x60, 0x01}, {0x61, 0x01}, {0x62, 0x02}, {0x67, 0x0B}}); },
                 trunkPorts, thenApply(trunkPorts, " "), applyFailed, 997),
        onScreen("VlanApplyOnTheVlanEeprom", [] { return sixteenPorts().storedVlans({portSet({5, 6})}); },
                 vlanMapping, pressed(vlan12), applyFailed, 997),
        onScreen("VlanApplyOnTheVlanFile",
                 [] { return sixteenPorts().withoutVlanEeprom().storedVlans({portSet({5, 6})}); }, vlanMapping,
                 pressed(vlan12), applyFailed, 997),
        onScreen("FactoryReset",
                 [] {
                     return sixteenPorts({{0x02, 0x66}, {0x22, 0x01}}).storedVlans({portSet({1, 2}), portSet({3, 4})});
                 },
                 factoryReset, pressed("\t\r\x1b"), resetFailed, 2503),
        onScreen("FactoryResetWithTheVlanFile",
                 [] { return sixteenPorts({{0x02, 0x66}}).withoutVlanEeprom().storedVlans({portSet({1, 2})}); },
                 factoryReset, pressed("\t\r\x1b"), resetFailed, 2503),
        systemResetOperation(97),
        command("Show", [] { return configured(true); }, none, show, "", false, 499),
        command("Backup", [] { return configured(true); }, none, backUp, "; no backup written", false, 499),
        command("BackupOfTheVlanFile", [] { return configured(false); }, none, backUp, "; no backup written", false,
                499),
        command("Restore", [] { return sixteenPorts(); }, backupToRestore, restore, "; nothing written", true, 1999),
        // The chips already hold the backup's bytes: only the VLANs change.
        command("RestoreOfTheVlansOnly", [] { return configured(true).storedVlans({}); }, backupToRestore, restore,
                "; nothing written", true, 997),
    };
    return all;
}

// A port paced 10 us an access, slower than ppdev's: a write that nothing
// acknowledges then ends after its 100 polls instead of the 20 ms floor
// (the same outcome at a sixth of the accesses to simulate).
constexpr std::chrono::nanoseconds Spacing{10'000};

// The rig of one run: the operation's switch and its files, started when
// the operation is a screen's.
template <typename R>
struct Trial {
    Trial(const Operation& op, const SwitchSetup& setup) : rig(setup, Spacing) {
        op.files();
        if (op.startUpFirst) started = rig.start();
    }
    R rig;
    bool started = true;
};

class DyingBus : public ::testing::TestWithParam<size_t> {};

TEST_P(DyingBus, SuccessOnlyWhenTheSwitchHoldsWhatItSays) {
    const Operation& op = operations()[GetParam()];
    const int chips = 2;

    // The run without a fault: its span, its phases, what it leaves and says.
    Trial<WatchedRig> clean(op, op.setup());
    clean.rig.sim.setTracing(true);
    ASSERT_TRUE(clean.started);
    const uint64_t start = clean.rig.accesses;
    const Said cleanSaid = op.act(clean.rig);
    const uint64_t end = clean.rig.accesses;
    ASSERT_TRUE(cleanSaid.ok) << cleanSaid.text;
    const Kept cleanKept = keptBy(clean.rig, chips);
    const Phases phases = phasesOf(clean.rig);

    std::vector<uint64_t> points;
    for (uint64_t at = start; at < end; at += op.k) points.push_back(at);
    for (uint64_t at : phases.runStarts(start, end)) points.push_back(at - 8);
    points.push_back(end - 1);  // the last access: nothing is left to fail
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    int successes = 0, failures = 0;
    for (const LineFault& fault : LineFaults) {
        for (uint64_t at : points) {
            SCOPED_TRACE(std::string(fault.name) + " after access " + std::to_string(at) + " (operation " +
                         std::to_string(start) + " to " + std::to_string(end) + ")");
            SwitchSetup setup = op.setup();
            (setup.*fault.strikeAfter)(at);
            Trial<Rig> struck(op, setup);
            ASSERT_TRUE(struck.started);
            const Kept before = keptBy(struck.rig, chips);
            Said said = op.act(struck.rig);
            said.unchanged = keptBy(struck.rig, chips) == before;
            if (said.ok) {
                ++successes;
                EXPECT_EQ(said.text, cleanSaid.text) << "it says what a run without the fault says";
                EXPECT_TRUE(keptBy(struck.rig, chips) == cleanKept)
                    << "the chips, the VLAN store and the files are what a run without the fault leaves";
            } else {
                ++failures;
                const std::string wrong = op.judge(said, phases, at);
                EXPECT_EQ(wrong, "") << said.text;
            }
        }
    }
    // Failures occur wherever they can: the points reach into the operation.
    if (op.canFail) {
        EXPECT_GT(failures, 0);
    } else {
        EXPECT_EQ(failures, 0);
    }
}

std::vector<size_t> allOperations() {
    std::vector<size_t> indexes(operations().size());
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    return indexes;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, DyingBus, ::testing::ValuesIn(allOperations()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return operations()[info.param].name; });

}  // namespace
}  // namespace morvale::testing
