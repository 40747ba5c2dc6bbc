// --apply on the in-process simulated switch: the bytes it leaves against
// the same settings made through the screens, a second apply that finds
// nothing to do, the writes one change costs, the refusals and dry runs that
// leave the switch as a probe alone leaves it, the way back, and line faults
// and signals in the middle of an apply.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ApplyCommand.h"
#include "app/RestoreCommand.h"
#include "app/ShowCommand.h"
#include "platform/Termination.h"
#include "rig/ScreenDriver.h"
#include "rig/SettingsContents.h"
#include "rig/WatchedRig.h"
#include "settings/SettingsDiff.h"
#include "sim/SimState.h"

namespace morvale::testing {
namespace {

constexpr const char* FileName = "wanted.json";

// A settings file that asks for every setting of `settings`.
std::string settingsFile(const SwitchSettings& settings) {
    using Json = nlohmann::ordered_json;
    Json j;
    j["aging"] = {{"enabled", settings.agingEnabled}, {"minutes", settings.agingMinutes}};
    j["load_balancing"] = settings.balanceByMac ? "mac" : "port";
    j["trunks"] = Json::array();
    for (int g = 0; g < settings.trunkGroups(); ++g)
        if (settings.trunks[size_t(g)]) j["trunks"].push_back(g + 1);
    j["ports"] = Json::array();
    for (int p = 0; p < settings.ports; ++p) {
        const SwitchSettings::Port& port = settings.portSettings[size_t(p)];
        j["ports"].push_back({{"port", p + 1},
                              {"flow_control", port.flowControl},
                              {"security", port.security},
                              {"full_duplex", port.fullDuplex}});
    }
    Json entries = Json::array();
    for (const SwitchSettings::StaticMac& mac : settings.staticMacs)
        entries.push_back({{"port", mac.port}, {"mac", macAddressText(mac.mac)}});
    j["static_macs"] = {{"entries", entries}};
    j["vlans"] = Json::array();
    for (PortMask vlan : settings.vlans) {
        Json ports = Json::array();
        for (int p = 0; p < 32; ++p)
            if ((vlan >> p) & 1) ports.push_back(p + 1);
        j["vlans"].push_back(ports);
    }
    return j.dump(2);
}

struct ApplyOptions {
    bool dryRun = false;
    bool json = false;
    std::optional<std::string> backup;
};

// A rig on a switch (and its VLAN file, if any) that runs the commands,
// reporting to its own streams.
template <typename Base = Rig>
struct CommandRigOf : Base {
    CommandRigOf(SimState state, const std::optional<std::string>& vlanFile) : Base(std::move(state)) {
        if (vlanFile) writeFile(this->dir.path() / VlanFileName, *vlanFile);
    }
    explicit CommandRigOf(const SwitchSetup& setup) : Base(setup) {}

    // --apply of a file holding `text`; -1 when refused before the switch is touched.
    int apply(const std::string& text, const ApplyOptions& options = {}) {
        writeFile(this->dir.path() / FileName, text);
        CommandLine line;
        line.applyFile = FileName;
        line.dryRun = options.dryRun;
        line.json = options.json;
        line.backupFile = options.backup;
        ApplyCommand command(line, out, said);
        return command.prepare() ? command.run(this->app) : -1;
    }
    std::string showJson() {
        std::ostringstream json;
        EXPECT_EQ(showConfiguration(this->app, 0x378, ShowFormat::Json, json, said), 0);
        return json.str();
    }
    std::optional<std::string> vlanFile() const {
        const auto path = this->dir.path() / VlanFileName;
        if (!std::filesystem::exists(path)) return std::nullopt;
        return fileContents(path);
    }
    SwitchContents contents() const { return contentsOf(this->sim.state(), vlanFile()); }
    std::array<uint64_t, 4> byteWrites() const { return this->sim.state().byteWrites; }

    std::ostringstream out, said;
};
using CommandRig = CommandRigOf<Rig>;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The byte writes a probe alone makes on a switch in `state`: its cable test
// on chip 0 and the VLAN EEPROM's presence test.
std::array<uint64_t, 4> probeWrites(const SimState& state, const std::optional<std::string>& vlanFile) {
    CommandRig r(state, vlanFile);
    r.showJson();
    std::array<uint64_t, 4> writes = r.byteWrites();
    for (size_t b = 0; b < writes.size(); ++b) writes[b] -= state.byteWrites[b];
    return writes;
}

struct ModelCase {
    int ports;
    bool vlanEeprom;
    bool fullDuplex;
    bool balanceByPort;  // the switch starts with trunk 1 balancing by port, which only a trunk change ends
    unsigned seed;
};
const ModelCase Models[] = {
    {8, false, true, false, 11},  {8, true, false, true, 12},  {16, true, true, false, 13},
    {16, false, true, true, 14},  {24, false, false, false, 15}, {24, true, true, true, 16},
};

// Random settings applied from a file leave the bytes and the VLAN store
// that making them through the screens leaves on a twin, round after round
// from where both then are; --show --json of the result applied onto a
// factory-fresh switch gives those bytes again; and a second apply of the
// same file writes nothing beyond the probe's own writes.
TEST(Apply, GivesTheBytesOfTheScreensAndThenNothingToDo) {
    std::array<int, 5> applied{};  // rounds that changed aging, trunks, static MACs, ports, VLANs
    int byPort = 0, byMac = 0;     // rounds that ended balancing by port or by MAC address with trunks set
    for (const ModelCase& c : Models) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports, seed " + std::to_string(c.seed));
        SwitchSetup setup = SwitchSetup(c.ports).vlanEeprom(c.vlanEeprom).fullDuplex(c.fullDuplex);
        if (c.balanceByPort) setup.trunks({0}).balanceByMac(false);
        RandomSettings random(c.seed);
        SimState state = setup.state();
        std::optional<std::string> vlanFile = setup.vlanFileText();
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const SwitchContents before = contentsOf(state, vlanFile);
            const SwitchSettings was = decodeSettings(before);
            const SwitchSettings wanted = random.over(was, c.fullDuplex);
            const SettingsSteps steps = stepsBetween(was, wanted);
            const bool made[] = {steps.aging, steps.trunks, steps.staticMacs, steps.ports, steps.vlans};
            for (size_t s = 0; s < applied.size(); ++s) applied[s] += made[s];
            if (wanted.trunkPorts() != 0) ++(wanted.balanceByMac ? byMac : byPort);

            CommandRig screens(state, vlanFile);
            ASSERT_TRUE(screens.start());
            ScreenDriver(screens, was, wanted).applyAll();

            CommandRig file(state, vlanFile);
            const std::string text = settingsFile(wanted);
            ASSERT_EQ(file.apply(text), 0) << file.said.str();
            EXPECT_EQ(file.said.str(), "");
            EXPECT_EQ(lines(file.out.str()).back().substr(0, 9), "applied: ") << file.out.str();
            const SwitchContents applied = file.contents();
            EXPECT_EQ(decodeSettings(applied), wanted);
            for (int chip = 0; chip < applied.chipCount(); ++chip)
                for (unsigned a = 0; a < 256; ++a)
                    EXPECT_EQ(applied.chips[size_t(chip)][a], screens.contents().chips[size_t(chip)][a])
                        << "chip " << chip << " byte " << a;
            EXPECT_EQ(applied.vlanStore, screens.contents().vlanStore);
            EXPECT_EQ(file.vlanFile(), screens.vlanFile());

            // The switch's own description of itself, onto a fresh one (after
            // the first round the switch can hold what the screens allow
            // only step by step: security kept on a port whose entry went).
            if (round == 0) {
            CommandRig shown(file.sim.state(), file.vlanFile());
            const std::string json = shown.showJson();
            CommandRig fresh(setup);
            ASSERT_EQ(fresh.apply(json), 0) << fresh.said.str();
            EXPECT_EQ(decodeSettings(fresh.contents()), wanted);
            EXPECT_EQ(fresh.contents(), applied);
            }

            // Applied again: nothing to do, and only the probe writes.
            const std::array<uint64_t, 4> probe = probeWrites(file.sim.state(), file.vlanFile());
            CommandRig again(file.sim.state(), file.vlanFile());
            ASSERT_EQ(again.apply(text, {.json = true, .backup = std::nullopt}), 0) << again.said.str();
            EXPECT_EQ(again.out.str(), "{\"changed\":false,\"diff\":[]}\n");
            for (size_t b = 0; b < 4; ++b)
                EXPECT_EQ(again.byteWrites()[b] - file.byteWrites()[b], probe[b]) << "bus " << b;
            EXPECT_EQ(again.contents(), applied);

            state = file.sim.state();
            vlanFile = file.vlanFile();
        }
    }
    for (int count : applied) EXPECT_GE(count, 3);
    EXPECT_GT(byPort, 0);
    EXPECT_GT(byMac, 0);
}

// One change costs its bytes and the checksums of the chips that hold them;
// every other chip and the VLAN EEPROM see only the probe's writes.
TEST(Apply, WritesOnlyTheBytesThatDifferAndTheChecksums) {
    struct Case {
        const char* name;
        int ports;
        std::string file;
        std::vector<std::string> diff;
        std::array<uint64_t, 4> writes;  // beyond the probe's, per bus
    };
    const Case cases[] = {
        {"one port's flag on the third chip", 24, R"({"ports": [{"port": 20, "flow_control": true}]})",
         {"port 20: flow-control off -> on"}, {0, 0, 2, 0}},
        {"two ports' flags", 16, R"({"ports": [{"port": 2, "flow_control": true}, {"port": 3, "flow_control": true}]})",
         {"port 2: flow-control off -> on", "port 3: flow-control off -> on"}, {3, 0, 0, 0}},
        // One bit set, one cleared: the sum stays, and so does the checksum.
        {"two flags of one port, in both its bytes", 16,
         R"({"ports": [{"port": 2, "flow_control": true, "full_duplex": false}]})",
         {"port 2: flow-control off -> on", "port 2: full-duplex on -> off"}, {2, 0, 0, 0}},
        {"the aging time, on every chip", 24, R"({"aging": {"enabled": true, "minutes": 2}})",
         {"aging-time: 5 min -> 2 min"}, {2, 2, 2, 0}},
        {"what it already holds", 8, R"({"aging": {"enabled": true}, "ports": [{"port": 1, "security": false}]})",
         {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwitchSetup setup(c.ports);
        const std::array<uint64_t, 4> probe = probeWrites(setup.state(), std::nullopt);
        CommandRig r(setup);
        ASSERT_EQ(r.apply(c.file), 0) << r.said.str();
        std::vector<std::string> said = lines(r.out.str());
        said.pop_back();  // the outcome
        EXPECT_EQ(said, c.diff);
        for (size_t b = 0; b < 4; ++b) EXPECT_EQ(r.byteWrites()[b], probe[b] + c.writes[b]) << "bus " << b;
    }
}

// A change of the VLANs costs the VLAN EEPROM only the bytes that differ,
// and what a read of the list stops short of (an entry behind an empty one)
// is cleared as a whole write of the list clears it.
TEST(Apply, WritesOnlyTheVlanEepromBytesThatDiffer) {
    struct Case {
        const char* name;
        std::vector<PortSet> stored;  // the VLAN EEPROM's entries as it holds them
        uint64_t writes;              // on bus 3, beyond the probe's and the update's presence test
    };
    const Case cases[] = {
        {"from an empty list", {}, 2},
        {"one entry kept, one added", {0x0F}, 1},
        {"an entry behind an empty one cleared", {0x0F, 0, 0xF0}, 2},
        {"the list already held", {0x0F, 0xF0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwitchSetup setup = SwitchSetup(8).storedVlans(c.stored);
        const std::array<uint64_t, 4> probe = probeWrites(setup.state(), std::nullopt);
        CommandRig r(setup);
        ASSERT_EQ(r.apply(R"({"vlans": [[1, 2, 3, 4], [5, 6, 7, 8]]})"), 0) << r.said.str();
        // Storing the list begins with the presence test, which writes its
        // test byte and puts it back.
        const uint64_t presenceTest = c.writes > 0 ? 2 : 0;
        EXPECT_EQ(r.byteWrites()[chipmap::VlanBus], probe[chipmap::VlanBus] + presenceTest + c.writes);
        Eeprom expected{};
        expected[0] = 0x0F;
        expected[4] = 0xF0;
        const Eeprom held = r.chip(chipmap::VlanBus);
        for (unsigned a = 0; a < 64; ++a) EXPECT_EQ(held[a], expected[a]) << "VLAN EEPROM byte " << a;
    }
}

// A switch set away from the factory's: a static MAC entry of port 2, two
// VLANs in the VLAN EEPROM, flow control on port 9.
SwitchSetup configured(int ports) {
    SwitchSetup setup(ports);
    const SimState fresh = setup.state();
    setup.staticMacs({{1, 1, 0x55}}).storedVlans({0x0000000F, 0x000000F0});
    if (ports > 8) setup.set(1, 0x20, static_cast<uint8_t>((*fresh.buses[1])[0x20] | 0x01));
    return setup;
}

// Each refusal is one line naming the file, the place and the problem, with
// status 1; the switch is left as a probe alone leaves it, and a file that
// does not read is refused before the switch is touched at all.
TEST(Apply, RefusalsLeaveTheSwitchAsTheProbeLeavesIt) {
    struct Case {
        const char* name;
        int ports;
        std::string file;
        std::string line;  // after "morvale: wanted.json: "
        bool touchesSwitch;
    };
    const std::string twentyOne = [] {
        std::string entries;
        for (int e = 0; e < 21; ++e)
            entries += std::string(e ? "," : "") + "{\"port\": 1, \"mac\": \"00:00:00:00:00:" +
                       (e < 16 ? "0" : "") + [&] {
                           std::ostringstream hex;
                           hex << std::hex << e;
                           return hex.str();
                       }() + "\"}";
        return "{\"static_macs\": {\"entries\": [" + entries + "]}}";
    }();
    const Case cases[] = {
        {"malformed JSON", 16, "{\"ports\": [", "line 1, column 12: syntax error", false},
        {"an unknown key", 16, R"({"colour": "blue"})", "colour: unknown key", false},
        {"a wrong type", 16, R"({"trunks": "1"})", "trunks: should be a list, not \"1\"", false},
        {"a malformed MAC address", 16, R"({"static_macs": {"entries": [{"port": 1, "mac": "00:11:22:33:44"}]}})",
         "static_macs.entries[0].mac: \"00:11:22:33:44\" is not a MAC address (six hex pairs: 00:11:22:33:44:55)",
         false},
        {"the same address twice", 16,
         R"({"static_macs": {"entries": [{"port": 1, "mac": "00:11:22:33:44:55"}, {"port": 2, "mac": "00:11:22:33:44:55"}]}})",
         "static_macs.entries[1].mac: the same address as static_macs.entries[0]", false},
        {"more static MAC entries than a switch holds", 16, twentyOne,
         "static_macs.entries: 21 entries, more than the 20 a switch holds", false},
        {"a file for another model", 16, R"({"model": {"code": 3, "chips": 3, "ports": 24}})",
         "model.code: the file is for model code 3; the switch is a 16-port switch (model code 2)", true},
        {"a port the model does not have", 16, R"({"ports": [{"port": 17, "flow_control": true}]})",
         "ports[0].port: 17 is not a port of this switch (1 to 16)", true},
        {"a trunk the model does not have", 8, R"({"trunks": [1, 3]})",
         "trunks[1]: 3 is not a trunk group of this switch (1 to 2)", true},
        {"a static MAC entry on a port the model does not have", 8,
         R"({"static_macs": {"entries": [{"port": 9, "mac": "00:11:22:33:44:55"}]}})",
         "static_macs.entries[0].port: 9 is not a port of this switch (1 to 8)", true},
        {"a VLAN port the model does not have", 16, R"({"vlans": [[1, 2], [3, 17]]})",
         "vlans[1]: port 17 is not on this switch (1 to 16)", true},
        {"more VLANs than the model holds", 16, R"({"vlans": [[1,2],[3,4],[5,6],[7,8],[9,10],[11,12],[13,14],[15,16],[1,3]]})",
         "vlans: 9 VLANs, more than the 8 this switch holds", true},
        {"a port left alone outside every VLAN", 8, R"({"vlans": [[1, 2, 3], [4, 5, 6, 7]]})",
         "vlan 3: would hold only port 8", true},
        {"security without a static MAC entry", 16, R"({"ports": [{"port": 5, "security": true}]})",
         "port 5: security: no static MAC address for the port", true},
        {"security where the file removes the entry", 16,
         R"({"ports": [{"port": 2, "security": true}], "static_macs": {"entries": []}})",
         "port 2: security: no static MAC address for the port", true},
        {"full duplex beyond ports 1 and 2", 16, R"({"ports": [{"port": 3, "full_duplex": false}]})",
         "port 3: full-duplex: can be set on ports 1 and 2 only", true},
        {"a VLAN with part of a trunk", 16, R"({"trunks": [1], "vlans": [[1, 2, 5], [3, 4, 6, 7, 8]]})",
         "vlan 1: holds part of trunk 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SwitchSetup setup = configured(c.ports);
        CommandRig probed(setup);
        probed.showJson();
        CommandRig r(setup);
        EXPECT_EQ(r.apply(c.file), c.touchesSwitch ? 1 : -1);
        const std::string line = std::string("morvale: ") + FileName + ": " + c.line;
        EXPECT_EQ(r.said.str().substr(0, line.size()), line);
        EXPECT_EQ(lines(r.said.str()).size(), 1u) << r.said.str();
        EXPECT_EQ(r.out.str(), "");
        const SimState left = c.touchesSwitch ? probed.sim.state() : setup.state();
        EXPECT_EQ(formatStateFile(r.sim.state()), formatStateFile(left));
    }
}

// A dry run says what would change, in the words of --show, and leaves the
// switch as a probe alone leaves it; its JSON says it would change.
TEST(Apply, ADryRunShowsTheDifferenceAndWritesNothing) {
    const SwitchSetup setup = configured(16);
    CommandRig probed(setup);
    probed.showJson();
    const std::string file =
        R"({"trunks": [1], "ports": [{"port": 5, "flow_control": true}, {"port": 9, "flow_control": false}],
            "vlans": [[1, 2, 3, 4, 7], [5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16]]})";
    const std::vector<std::string> diff = {
        "trunks: none -> 1 (ports 1-4)",
        "static mac 00:00:00:00:00:55: port 2 -> trunk 1",
        "port 5: flow-control off -> on",
        "port 9: flow-control on -> off",
        "vlan 1: + port 7",
        "vlan 2: + ports 9-16",
        "vlan 2: - port 7",
    };
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        CommandRig r(setup);
        ASSERT_EQ(r.apply(file, {.dryRun = true, .json = json, .backup = std::nullopt}), 0) << r.said.str();
        if (json) {
            EXPECT_EQ(nlohmann::json::parse(r.out.str()), (nlohmann::json{{"changed", true}, {"diff", diff}}));
        } else {
            std::vector<std::string> expected = diff;
            expected.push_back("dry run: nothing written");
            EXPECT_EQ(lines(r.out.str()), expected);
        }
        EXPECT_EQ(formatStateFile(r.sim.state()), formatStateFile(probed.sim.state()));
    }
}

// --backup saves the switch before the apply changes it, and --restore of
// that file undoes the apply; a backup that cannot be made stops the apply.
TEST(Apply, TheBackupIsTheWayBack) {
    const SwitchSetup setup = configured(24);
    const std::string file = R"({"trunks": [2], "aging": {"enabled": false}, "ports": [{"port": 20, "flow_control": true}]})";
    CommandRig r(setup);
    ASSERT_EQ(r.apply(file, {.backup = "old.bak"}), 0) << r.said.str();
    EXPECT_EQ(lines(r.out.str()).front(),
              "old.bak: backup of a 24-port switch (model code 3, 3 chips) and its VLAN EEPROM (2 VLANs)");
    const SwitchContents original = contentsOf(setup.state(), std::nullopt);
    EXPECT_NE(r.contents(), original);

    CommandRig back(r.sim.state(), std::nullopt);
    writeFile(back.dir.path() / "old.bak", fileContents(r.dir.path() / "old.bak"));
    RestoreCommand restore("old.bak", false, 0x378, back.out, back.said);
    ASSERT_TRUE(restore.prepare());
    EXPECT_EQ(restore.run(back.app), 0) << back.said.str();
    EXPECT_EQ(back.contents(), original);

    // An existing backup is not replaced without --force, so nothing is applied.
    CommandRig refused(setup);
    writeFile(refused.dir.path() / "old.bak", "keep");
    EXPECT_EQ(refused.apply(file, {.backup = "old.bak"}), -1);
    EXPECT_EQ(refused.said.str(), "morvale: old.bak: already exists; --force replaces it\n");
    EXPECT_EQ(fileContents(refused.dir.path() / "old.bak"), "keep");
    EXPECT_EQ(refused.contents(), original);

    // With --json the standard output is the JSON alone.
    CommandRig json(setup);
    ASSERT_EQ(json.apply(file, {.json = true, .backup = "old.bak"}), 0) << json.said.str();
    EXPECT_TRUE(nlohmann::json::parse(json.out.str())["changed"].get<bool>());
}

// The settings diff in the words of --show.
TEST(SettingsDiff, NamesEachChangeAsShowNamesTheSetting) {
    SwitchSettings base;
    base.ports = 16;
    base.portSettings.resize(16);
    base.agingEnabled = true;
    base.agingMinutes = 5;
    base.balanceByMac = true;
    base.staticMacs = {{3, {0, 0x11, 0x22, 0x33, 0x44, 0x55}}, {9, {2, 0, 0, 0, 0, 1}}};
    base.vlans = {0x000F, 0xFFF0};
    struct Case {
        const char* name;
        std::function<void(SwitchSettings&)> change;
        std::vector<std::string> diff;
    };
    const Case cases[] = {
        {"nothing", [](SwitchSettings&) {}, {}},
        {"aging off", [](SwitchSettings& s) { s.agingEnabled = false; }, {"aging: enabled -> disabled"}},
        {"aging time", [](SwitchSettings& s) { s.agingMinutes = 2; }, {"aging-time: 5 min -> 2 min"}},
        {"balancing", [](SwitchSettings& s) { s.balanceByMac = false; }, {"load-balancing: mac -> port"}},
        {"a port's flags",
         [](SwitchSettings& s) {
             s.portSettings[4].flowControl = true;
             s.portSettings[0].fullDuplex = true;
         },
         {"port 1: full-duplex off -> on", "port 5: flow-control off -> on"}},
        {"a trunk takes a static MAC entry's port",
         [](SwitchSettings& s) { s.trunks[0] = true; },
         {"trunks: none -> 1 (ports 1-4)", "static mac 00:11:22:33:44:55: port 3 -> trunk 1"}},
        {"an entry moves and one goes",
         [](SwitchSettings& s) {
             s.staticMacs[0].port = 4;
             s.staticMacs.pop_back();
         },
         {"static mac 00:11:22:33:44:55: port 3 -> port 4", "static mac 02:00:00:00:00:01: - port 9"}},
        {"an entry comes",
         [](SwitchSettings& s) { s.staticMacs.push_back({16, {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}}); },
         {"static mac aa:bb:cc:dd:ee:ff: + port 16"}},
        {"the same entries in another order",
         [](SwitchSettings& s) { std::swap(s.staticMacs[0], s.staticMacs[1]); }, {"static-macs: order changed"}},
        {"ports join and leave VLANs",
         [](SwitchSettings& s) { s.vlans = {0x004F, 0xFFB0}; },
         {"vlan 1: + port 7", "vlan 2: - port 7"}},
        {"a VLAN comes and one goes",
         [](SwitchSettings& s) { s.vlans = {0x000F}; }, {"vlan 2: removed (5-16)"}},
        {"a new VLAN", [](SwitchSettings& s) { s.vlans.push_back(0x0003); }, {"vlan 3: new, ports 1,2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchSettings wanted = base;
        c.change(wanted);
        EXPECT_EQ(settingsDiff(base, wanted), c.diff);
    }
}

// A line fault anywhere in an apply (the probe, the reads, the writes, the
// read-back) never gives a success status with a switch that holds other
// than the file's settings; before the last write has landed it always
// fails. A signal anywhere before the last write leaves with the signal's
// status, with the apply made wholly or not at all.
struct Struck {
    const char* name;
    std::string file;
};
const Struck StruckApplies[] = {
    {"port flags, trunks, a static MAC entry and VLANs",
     R"({"trunks": [2], "ports": [{"port": 1, "flow_control": true}, {"port": 3, "security": true}],
         "static_macs": {"entries": [{"port": 3, "mac": "00:11:22:33:44:55"}]},
         "vlans": [[1, 2, 5, 6, 7, 8], [3, 4, 9, 10, 11, 12, 13, 14, 15, 16]]})"},
};

struct CleanApply {
    uint64_t lastWrite = 0, end = 0;
    Eeproms before, after;
};

CleanApply cleanApply(const Struck& s) {
    CommandRigOf<WatchedRig> r(SwitchSetup(16));
    r.sim.setTracing(true);
    CleanApply p;
    p.before = r.eeproms();
    EXPECT_EQ(r.apply(s.file), 0) << r.said.str();
    p.end = r.accesses;
    p.after = r.eeproms();
    for (int b : {0, 1, 3})
        for (size_t stop : r.trace(b).writeStops()) p.lastWrite = std::max(p.lastWrite, r.eventAt[b][stop]);
    EXPECT_NE(p.before, p.after);
    EXPECT_LT(p.lastWrite, p.end);
    return p;
}

std::vector<uint64_t> spread(uint64_t first, uint64_t last, int steps, std::initializer_list<uint64_t> extra) {
    std::vector<uint64_t> points;
    for (int k = 0; k <= steps; ++k) points.push_back(first + (last - first) * static_cast<uint64_t>(k) / steps);
    points.insert(points.end(), extra);
    return points;
}

TEST(ApplyMidway, ALineFaultNeverPassesAsSuccess) {
    for (const Struck& s : StruckApplies) {
        SCOPED_TRACE(s.name);
        const CleanApply p = cleanApply(s);
        for (const LineFault& fault : LineFaults) {
            SCOPED_TRACE(fault.name);
            for (uint64_t at : spread(1, p.end, 40, {p.lastWrite - 1, p.lastWrite})) {
                SCOPED_TRACE("fault after access " + std::to_string(at) + " (last write " +
                             std::to_string(p.lastWrite) + ", end " + std::to_string(p.end) + ")");
                SwitchSetup setup(16);
                (setup.*fault.strikeAfter)(at);
                CommandRigOf<WatchedRig> r(setup);
                const int status = r.apply(s.file);
                EXPECT_TRUE(status == 0 || status == 1);
                if (status == 1) {
                    EXPECT_NE(r.said.str() + r.errors.str(), "") << "the failure is said";
                }
                if (at < p.lastWrite) {
                    EXPECT_EQ(status, 1) << "the fault strikes before the last write has landed";
                }
                if (status != 0) continue;
                EXPECT_EQ(r.eeproms(), p.after) << "success with a switch that holds what was applied";
            }
        }
    }
}

TEST(ApplyMidway, ASignalWaitsForTheWholeApply) {
    HandlersInstalled handlers;
    for (const Struck& s : StruckApplies) {
        SCOPED_TRACE(s.name);
        const CleanApply p = cleanApply(s);
        int whole = 0, none = 0;
        for (uint64_t at : spread(1, p.lastWrite, 12, {p.lastWrite - 1})) {
            SCOPED_TRACE("SIGTERM at access " + std::to_string(at) + ", SIGINT 400 later");
            CommandRigOf<WatchedRig> r(SwitchSetup(16));
            r.signals = {{at, SIGTERM}, {at + 400, SIGINT}};
            try {
                r.apply(s.file);
                ADD_FAILURE() << "the apply ended normally";
            } catch (const ProgramExit& exit) {
                EXPECT_EQ(exit.status, 128 + SIGTERM);
            }
            TerminationSignals::clear();
            EXPECT_EQ(r.out.str(), "") << "no outcome shown";
            const Eeproms now = r.eeproms();
            EXPECT_TRUE(now == p.before || now == p.after) << "the apply ran wholly or not at all";
            whole += now == p.after;
            none += now == p.before;
        }
        EXPECT_GT(whole, 0);
        EXPECT_GT(none, 0);
    }
}

}  // namespace
}  // namespace morvale::testing
