// The settings file of --apply: what it asks for, what it refuses and
// where, and the files --show --json writes read back as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "access/VlanFile.h"
#include "app/SettingsFile.h"
#include "app/ShowCommand.h"
#include "rig/Rig.h"

namespace morvale {

// How a failed comparison shows what the file asked for.
void PrintTo(const RequestedSettings& s, std::ostream* out) {
    // Prints a flag only when it has a value, so a setting not asked for can be told from one
    // asked to be off: nothing at all against " aging=0". GoogleTest finds PrintTo through the
    // type of its argument, which is why the function stands outside the unnamed namespace of the
    // tests.
    auto flag = [out](const char* name, const std::optional<bool>& value) {
        if (value) *out << ' ' << name << '=' << *value;
    };
    // A model object may be present with members left out, and -1 stands for those. An empty model
    // object prints as "model(code=-1 chips=-1 ports=-1)", while no model prints nothing.
    if (s.model)
        *out << "model(code=" << s.model->code.value_or(-1) << " chips=" << s.model->chips.value_or(-1)
             << " ports=" << s.model->ports.value_or(-1) << ")";
    flag("aging", s.agingEnabled);
    if (s.agingMinutes) *out << " minutes=" << *s.agingMinutes;
    flag("byMac", s.balanceByMac);
    // An empty list prints as " trunks=[]" and an absent one prints nothing. The two ask for
    // different things, so a failure message has to show which it was.
    if (s.trunks) {
        *out << " trunks=[";
        for (int t : *s.trunks) *out << t << ' ';
        *out << ']';
    }
    // The ports are a plain list without an absent state, so an empty one prints nothing. The
    // number in brackets is the element's place in the file's list, counted from 0, and the number
    // after it is the port.
    for (const RequestedPort& p : s.ports) {
        *out << " port[" << p.at << "]=" << p.port;
        flag("fc", p.flowControl);
        flag("sec", p.security);
        flag("fd", p.fullDuplex);
    }
    if (s.staticMacs) {
        *out << " macs=[";
        // Only the last byte of the address is shown, which is where the entries of configured()
        // differ. The int{} makes it print as a number; a byte would come out as a character.
        for (const RequestedStaticMac& m : *s.staticMacs) *out << m.port << ':' << int{m.mac[5]} << ' ';
        *out << ']';
    }
    // Masks are easier to read in hex. The stream belongs to the caller and keeps its number base,
    // so std::dec is set again at the end.
    if (s.vlans) {
        *out << " vlans=[" << std::hex;
        // Port p is bit p - 1: a VLAN of ports 1 and 24 prints as 800001.
        for (PortMask v : *s.vlans) *out << v << ' ';
        *out << std::dec << ']';
    }
}

namespace testing {
namespace {

// Runs the parser and folds its outcome into one string, so a case can compare place and problem
// at once. An accepted text gives "(accepted)", which no expected refusal equals, so a text
// wrongly let through shows up as such.
std::string refusal(std::string_view text) {
    SettingsProblem problem;
    if (parseSettings(text, problem)) return "(accepted)";
    return problem.where + ": " + problem.problem;
}

// `count` static MAC entries or VLANs, as a file writes them.
std::string staticMacEntries(int count) {
    // The addresses differ in their last byte, so a list of up to 256 entries holds no address
    // twice and the count is the only thing left to refuse. The port is 1 throughout, as one port
    // may have several entries.
    std::string list;
    for (int e = 0; e < count; ++e) {
        // Seventeen characters and the terminating null.
        char mac[18];
        // The mask keeps the last pair at two digits, so the address always fits the buffer.
        std::snprintf(mac, sizeof mac, "00:00:00:00:00:%02x", static_cast<unsigned>(e & 0xFF));
        list += std::string(e ? ", " : "") + "{\"port\": 1, \"mac\": \"" + mac + "\"}";
    }
    return "{\"static_macs\": {\"entries\": [" + list + "]}}";
}
// VLAN v holds port 1 and port v + 2, so 17 VLANs end with [1, 18]. The ports stay within 1 to 24
// up to a count of 23, which leaves the number of VLANs as the only problem. Port 1 recurs from
// list to list, since a port may be in several VLANs.
std::string vlans(int count) {
    std::string list;
    for (int v = 0; v < count; ++v) list += std::string(v ? ", " : "") + "[1, " + std::to_string(v + 2) + "]";
    return "{\"vlans\": [" + list + "]}";
}

// Every refusal names the place in the file (a JSON path, or the line and
// column of malformed JSON) and the problem, and the first problem met is
// the one named.
TEST(SettingsFile, ARefusalSaysWhereAndWhat) {
    // A settings text and the whole message it must give, as refusal() joins it: the place, a
    // colon and the problem.
    struct Case {
        std::string text;
        std::string refusal;
    };
    // The two huge port numbers guard against narrowing: 4294967301 is 2^32 + 5 and would turn
    // into port 5 in 32 bits, and 18446744073709551615 would turn into -1. A value quoted in a
    // message is cut after 40 characters: the opening quote and 39 of the 60 letters, then three
    // dots. Addresses are compared as bytes, so 0a:0b and 0A:0B spellings are the same address. A
    // missing port is known only at the end of its element, so a bad flag in that element is named
    // first.
    const Case cases[] = {
        // Not one JSON object.
        {"", "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or "
             "a literal"},
        {"{\"aging\": {\"enabled\": tru}}",
         "line 1, column 26: syntax error while parsing value - invalid literal; last read: '\"enabled\": tru}'"},
        {"{\n  \"ports\": [\n    {\"port\": 1,}\n  ]\n}",
         "line 3, column 16: syntax error while parsing object key - unexpected '}'; expected string literal"},
        {"{} {}", "line 1, column 4: syntax error while parsing value - unexpected '{'; expected end of input"},
        {"{\"aging\": {\"minutes\":\n 1e400}}", "line 2, column 6: number overflow parsing '1e400'"},
        {"[]", "top level: should be an object, not a list"},
        {"5", "top level: should be an object, not 5"},
        {"null", "top level: should be an object, not null"},
        // Keys: each known, each once.
        {"{\"colour\": 1}", "colour: unknown key"},
        {"{\"Ports\": []}", "Ports: unknown key"},
        {"{\"ports\": [{\"port\": 1, \"speed\": 100}]}", "ports[0].speed: unknown key"},
        {"{\"model\": {\"name\": \"NXS-0824\"}}", "model.name: unknown key"},
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": \"00:11:22:33:44:55\", \"vlan\": 1}]}}",
         "static_macs.entries[0].vlan: unknown key"},
        {"{\"aging\": {\"enabled\": true, \"enabled\": false}}", "aging.enabled: given twice"},
        {"{\"vlans\": [], \"trunks\": [], \"vlans\": [[1, 2]]}", "vlans: given twice"},
        {"{\"ports\": [{\"port\": 1}, {\"port\": 2, \"security\": true, \"security\": true}]}",
         "ports[1].security: given twice"},
        // Types.
        {"{\"aging\": true}", "aging: should be an object, not true"},
        {"{\"aging\": {\"enabled\": \"yes\"}}", "aging.enabled: should be true or false, not \"yes\""},
        {"{\"aging\": {\"minutes\": 2.5}}", "aging.minutes: should be a whole number, not 2.5"},
        {"{\"aging\": {\"minutes\": 5.0}}", "aging.minutes: should be a whole number, not 5.0"},
        {"{\"load_balancing\": 1}", "load_balancing: should be \"mac\" or \"port\", not 1"},
        {"{\"trunks\": 1}", "trunks: should be a list, not 1"},
        {"{\"ports\": {\"port\": 1}}", "ports: should be a list, not an object"},
        {"{\"ports\": [5]}", "ports[0]: should be an object, not 5"},
        {"{\"ports\": [{\"port\": \"5\"}]}", "ports[0].port: should be a whole number, not \"5\""},
        {"{\"ports\": [{\"port\": 5, \"flow_control\": 1}]}", "ports[0].flow_control: should be true or false, not 1"},
        {"{\"ports\": [{\"port\": 5, \"full_duplex\": null}]}",
         "ports[0].full_duplex: should be true or false, not null"},
        {"{\"static_macs\": []}", "static_macs: should be an object, not a list"},
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": 17}]}}",
         "static_macs.entries[0].mac: should be a string, not 17"},
        {"{\"vlans\": [1, 2]}", "vlans[0]: should be a list, not 1"},
        {"{\"vlans\": [[1, \"2\"]]}", "vlans[0][1]: should be a whole number, not \"2\""},
        {"{\"model\": {\"ports\": \"24\"}}", "model.ports: should be a whole number, not \"24\""},
        {"{\"ports\": [{\"port\": 5, \"flow_control\": \"" + std::string(60, 'x') + "\"}]}",
         "ports[0].flow_control: should be true or false, not \"" + std::string(39, 'x') + "..."},
        // What every element needs.
        {"{\"ports\": [{\"flow_control\": true}]}", "ports[0]: has no \"port\""},
        {"{\"static_macs\": {\"entries\": [{\"mac\": \"00:11:22:33:44:55\"}]}}",
         "static_macs.entries[0]: has no \"port\""},
        {"{\"static_macs\": {\"entries\": [{\"port\": 3}]}}", "static_macs.entries[0]: has no \"mac\""},
        // Ranges no model goes beyond.
        {"{\"ports\": [{\"port\": 0}]}", "ports[0].port: 0 is not a port (1 to 24)"},
        {"{\"ports\": [{\"port\": 25}]}", "ports[0].port: 25 is not a port (1 to 24)"},
        {"{\"ports\": [{\"port\": -3}]}", "ports[0].port: -3 is not a port (1 to 24)"},
        {"{\"ports\": [{\"port\": 18446744073709551615}]}",
         "ports[0].port: 18446744073709551615 is not a port (1 to 24)"},
        {"{\"ports\": [{\"port\": 4294967301}]}", "ports[0].port: 4294967301 is not a port (1 to 24)"},
        {"{\"trunks\": [0]}", "trunks[0]: 0 is not a trunk group (1 to 6)"},
        {"{\"trunks\": [1, 7]}", "trunks[1]: 7 is not a trunk group (1 to 6)"},
        {"{\"aging\": {\"minutes\": 0}}", "aging.minutes: 0 is not 1 to 5"},
        {"{\"aging\": {\"minutes\": 6}}", "aging.minutes: 6 is not 1 to 5"},
        {"{\"load_balancing\": \"vlan\"}", "load_balancing: \"vlan\" is not \"mac\" or \"port\""},
        {"{\"load_balancing\": \"MAC\"}", "load_balancing: \"MAC\" is not \"mac\" or \"port\""},
        {"{\"static_macs\": {\"entries\": [{\"port\": 25, \"mac\": \"00:11:22:33:44:55\"}]}}",
         "static_macs.entries[0].port: 25 is not a port (1 to 24)"},
        {"{\"vlans\": [[1, 2], [3, 25]]}", "vlans[1][1]: 25 is not a port (1 to 24)"},
        {"{\"model\": {\"ports\": 12}}", "model.ports: 12 is not 8, 16 or 24"},
        {"{\"model\": {\"ports\": 32}}", "model.ports: 32 is not 8, 16 or 24"},
        {"{\"model\": {\"code\": 4}}", "model.code: 4 is not 0 to 3"},
        {"{\"model\": {\"chips\": 0}}", "model.chips: 0 is not 1 to 3"},
        // MAC addresses: six pairs of hex digits between colons.
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": \"00:11:22:33:44\"}]}}",
         "static_macs.entries[0].mac: \"00:11:22:33:44\" is not a MAC address (six hex pairs: 00:11:22:33:44:55)"},
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": \"00-11-22-33-44-55\"}]}}",
         "static_macs.entries[0].mac: \"00-11-22-33-44-55\" is not a MAC address (six hex pairs: "
         "00:11:22:33:44:55)"},
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": \"00:11:22:33:44:5g\"}]}}",
         "static_macs.entries[0].mac: \"00:11:22:33:44:5g\" is not a MAC address (six hex pairs: "
         "00:11:22:33:44:55)"},
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": \"0:11:22:33:44:55:\"}]}}",
         "static_macs.entries[0].mac: \"0:11:22:33:44:55:\" is not a MAC address (six hex pairs: "
         "00:11:22:33:44:55)"},
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": \"00:11:22:33:44:55 \"}]}}",
         "static_macs.entries[0].mac: \"00:11:22:33:44:55 \" is not a MAC address (six hex pairs: "
         "00:11:22:33:44:55)"},
        // Each thing once.
        {"{\"ports\": [{\"port\": 3}, {\"port\": 4}, {\"port\": 3}]}", "ports[2].port: the same port as ports[0]"},
        {"{\"trunks\": [2, 1, 2]}", "trunks[2]: the same trunk group as trunks[0]"},
        {"{\"vlans\": [[1, 2], [5, 6, 5]]}", "vlans[1][2]: the same port as vlans[1][0]"},
        {"{\"static_macs\": {\"entries\": [{\"port\": 1, \"mac\": \"00:11:22:33:44:55\"}, "
         "{\"port\": 2, \"mac\": \"0a:0b:0c:0d:0e:0f\"}, {\"port\": 3, \"mac\": \"0A:0B:0C:0D:0E:0F\"}]}}",
         "static_macs.entries[2].mac: the same address as static_macs.entries[1]"},
        // The first problem in the file is the one named.
        {"{\"zz\": 1, \"aa\": 1}", "zz: unknown key"},
        {"{\"vlans\": [[1, 99]], \"trunks\": [9]}", "vlans[0][1]: 99 is not a port (1 to 24)"},
        {"{\"ports\": [{\"flow_control\": \"on\"}]}", "ports[0].flow_control: should be true or false, not \"on\""},
        {"{\"ports\": [{\"port\": 2, \"security\": 1}, {\"port\": 2}]}",
         "ports[0].security: should be true or false, not 1"},
        {"{\"aging\": {\"minutes\": 9, \"enabled\": 1}}", "aging.minutes: 9 is not 1 to 5"},
        // More than any model holds.
        {staticMacEntries(21), "static_macs.entries: 21 entries, more than the 20 a switch holds"},
        {vlans(17), "vlans: 17 VLANs, more than the 16 a switch holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The message is compared in full, so rewording one in the parser means changing it here
        // too.
        EXPECT_EQ(refusal(c.text), c.refusal);
    }
    // The limits themselves are no refusal.
    EXPECT_EQ(refusal(staticMacEntries(20)), "(accepted)");
    // Together with the 17 refused in the table this fixes the limit from both sides: 16 pass and
    // 17 do not.
    EXPECT_EQ(refusal(vlans(16)), "(accepted)");
}

// A member left out, or null where --show writes null, asks for nothing; a
// list given, even an empty one, is the whole new list.
TEST(SettingsFile, WhatIsLeftOutIsNotAskedFor) {
    // A text and everything it should ask for. The test compares the whole structure, so a setting
    // filled in without being asked for fails as well.
    struct Case {
        std::string text;
        RequestedSettings wanted;
    };
    // Builds the expected settings from an empty request by letting the case set just the members
    // it names. The generic lambda keeps each case to one expression, and the rest stays unset.
    const auto with = [](auto set) {
        RequestedSettings s;
        set(s);
        return s;
    };
    // An empty trunks, entries or vlans list gives a value that is present and empty, while an
    // empty ports list equals no ports at all. Lists keep the order of the file: [6, 1] stays 6
    // then 1. The mask 0x800001 is port 24 as bit 23 and port 1 as bit 0, and a VLAN without ports
    // is 0. Members such as code under aging are known but not read, so their values are not
    // checked; a key that is not known would be refused.
    const Case cases[] = {
        {"{}", {}},
        {"{\"aging\": {}}", {}},
        {"{\"aging\": {\"enabled\": false}}", with([](auto& s) { s.agingEnabled = false; })},
        {"{\"aging\": {\"minutes\": 3, \"code\": 17}}", with([](auto& s) { s.agingMinutes = 3; })},
        {"{\"aging\": null, \"load_balancing\": null, \"static_macs\": null, \"hardware_version\": null}", {}},
        {"{\"load_balancing\": \"port\"}", with([](auto& s) { s.balanceByMac = false; })},
        {"{\"load_balancing\": \"mac\"}", with([](auto& s) { s.balanceByMac = true; })},
        {"{\"trunks\": []}", with([](auto& s) { s.trunks = std::vector<int>{}; })},
        {"{\"trunks\": [6, 1]}", with([](auto& s) { s.trunks = std::vector<int>{6, 1}; })},
        {"{\"ports\": []}", {}},
        {"{\"ports\": [{\"port\": 7}]}", with([](auto& s) { s.ports = {RequestedPort{0, 7, {}, {}, {}}}; })},
        {"{\"ports\": [{\"port\": 24, \"security\": true}, {\"port\": 1, \"flow_control\": false, "
         "\"full_duplex\": true, \"trunk_member\": \"ignored\", \"forwards_to\": 5}]}",
         with([](auto& s) {
             // The first number is the element's place in the list and the second the port,
             // followed by flow control, security and full duplex. A flag the text leaves out
             // stays unset instead of becoming false.
             s.ports = {RequestedPort{0, 24, {}, true, {}}, RequestedPort{1, 1, false, {}, true}};
         })},
        {"{\"static_macs\": {}}", {}},
        {"{\"static_macs\": {\"end_marker\": 1, \"valid\": false}}", {}},
        {"{\"static_macs\": {\"entries\": []}}", with([](auto& s) { s.staticMacs = std::vector<RequestedStaticMac>{}; })},
        {"{\"static_macs\": {\"entries\": [{\"port\": 12, \"mac\": \"0A:1b:2C:3d:4E:5f\", \"destination\": "
         "{\"trunk\": 99}}]}}",
         with([](auto& s) {
             // Hex digits are taken in either case. The destination is not read, so its trunk 99
             // is no problem even though it is far out of range.
             s.staticMacs = std::vector<RequestedStaticMac>{{12, {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}}};
         })},
        {"{\"vlans\": []}", with([](auto& s) { s.vlans = std::vector<PortMask>{}; })},
        {"{\"vlans\": [[24, 1], []]}", with([](auto& s) { s.vlans = std::vector<PortMask>{0x800001u, 0}; })},
        {"{\"model\": {}}", with([](auto& s) { s.model = RequestedModel{}; })},
        {"{\"model\": {\"ports\": 16}}", with([](auto& s) { s.model = RequestedModel{{}, {}, 16}; })},
        // The members no screen sets are read by nobody, whatever they hold.
        {"{\"full_duplex_setting\": \"x\", \"chips\": 3, \"hardware_version\": [1], \"vlan_store\": {}}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SettingsProblem problem;
        const std::optional<RequestedSettings> settings = parseSettings(c.text, problem);
        // Stops before the dereference below and shows the refusal, which says at once why the
        // text was not accepted.
        ASSERT_TRUE(settings) << problem.where << ": " << problem.problem;
        EXPECT_EQ(*settings, c.wanted);
    }
}

// A switch set up with something in every setting: aging off at 3
// minutes, balancing by port, trunks, a flag of each kind, static MAC
// entries and VLANs, in whichever store it has.
struct Configured {
    // The same configuration in two forms: the first two members are what the simulated switch
    // holds, and the last is what reading back its JSON must ask for. A change to one form needs
    // the matching change to the other in configured().
    SimState state;
    std::string vlanFile;  // the VLAN file's text; "" with a VLAN EEPROM
    RequestedSettings settings;
};

// Builds a unit of 8, 16 or 24 ports, first through SwitchSetup, then by editing EEPROM bytes
// directly, and finally writes down the settings expected from it. The expectation is spelled out
// separately and not derived from the bytes, so an error in reading them cannot cancel itself out.
Configured configured(int ports, bool vlanEeprom) {
    // Each chip has eight ports, so 8, 16 and 24 ports give 1, 2 and 3 chips.
    const int chips = ports / 8;
    // Groups count from 0 here and from 1 in the settings file. Group 2 is trunk 3, on ports 9 to
    // 12, which an 8-port unit does not have, so that unit gets group 0 alone.
    const std::vector<int> trunkGroups = ports == 8 ? std::vector<int>{0} : std::vector<int>{0, 2};
    // Two VLANs that share no port and together cover the unit: on 8 ports, ports 1 and 2 and
    // ports 3 to 8.
    const std::vector<PortSet> vlans = {portSet({1, 2}), portRange(3, ports)};
    // The first number of a static MAC entry is the port counted from 0 and the last is the final
    // byte of the address, so {4, 4, 0x01} is expected below as port 5 with an address ending in
    // 01.
    SwitchSetup setup(ports);
    setup.vlanEeprom(vlanEeprom)
        .trunks(trunkGroups)
        .balanceByMac(false)
        .staticMacs({{4, 4, 0x01}, {0, 0x20, 0x02}})
        .storedVlans(vlans);
    // The file text is dereferenced only for a unit without a VLAN EEPROM; with one, the VLANs are
    // in the state already.
    Configured c{setup.state(), vlanEeprom ? "" : *setup.vlanFileText(), {}};
    // The aging setting is written to each chip's EEPROM, so the chips agree on it.
    for (int chip = 0; chip < chips; ++chip) {
        Eeprom& e = *c.state.buses[chip];
        e[0x00] &= static_cast<uint8_t>(~0x10);  // aging off
        // The byte counts 51 to the minute: 3 minutes are 153, and the longest setting of 5
        // minutes is 255, the most a byte can hold.
        e[0x02] = 3 * 51;
    }
    (*c.state.buses[0])[0x22] |= 0x01;                                // port 2: flow control
    (*c.state.buses[0])[0x25] |= 0x40;                                // port 3: security
    (*c.state.buses[chips - 1])[0x2F] &= static_cast<uint8_t>(~0x01);  // the last port: half duplex
    // Has to come after the last byte edit, since a checksum taken earlier would not cover the
    // changes above.
    for (int chip = 0; chip < chips; ++chip) renewChecksum(*c.state.buses[chip]);

    // From here on the expected request is filled in, in the terms of the settings file: ports and
    // trunk groups count from 1.
    RequestedSettings& s = c.settings;
    s.model = RequestedModel{c.state.modelCode, chips, ports};
    s.agingEnabled = false;
    s.agingMinutes = 3;
    s.balanceByMac = false;
    s.trunks = std::vector<int>{};
    // Groups 0 and 2 become trunks 1 and 3.
    for (int g : trunkGroups) s.trunks->push_back(g + 1);
    for (int p = 1; p <= ports; ++p)
        s.ports.push_back(RequestedPort{static_cast<size_t>(p - 1), p, p == 2, p == 3, p != ports});
    // In the order the entries were given to the setup, because comparing the lists depends on
    // order.
    s.staticMacs = std::vector<RequestedStaticMac>{{5, {0, 0, 0, 0, 0, 0x01}}, {1, {0, 0, 0, 0, 0, 0x02}}};
    // The port sets turn into masks one by one, keeping their order.
    s.vlans = std::vector<PortMask>(vlans.begin(), vlans.end());
    return c;
}

// What --show --json prints of a switch reads back as a settings file
// asking for exactly what the switch holds, on every model, with either
// VLAN store; a factory-fresh switch's empty lists are lists all the same.
TEST(SettingsFile, TheOutputOfShowJsonReadsAsWhatTheSwitchHolds) {
    // Six configured units, three sizes with two kinds of VLAN store, and then one factory-fresh
    // unit of each size.
    for (int ports : {8, 16, 24}) {
        for (bool vlanEeprom : {true, false}) {
            SCOPED_TRACE(std::to_string(ports) + " ports" + (vlanEeprom ? "" : ", VLAN file"));
            const Configured c = configured(ports, vlanEeprom);
            Rig r(c.state);
            // Without a VLAN EEPROM the VLANs are in this file, so it has to be there before the
            // configuration is shown.
            if (!vlanEeprom) writeFile(VlanFileName, c.vlanFile);
            std::ostringstream out;
            // The output is worth parsing only when the command succeeded. On failure its own
            // error text is printed.
            ASSERT_EQ(showConfiguration(r.app, 0x378, ShowFormat::Json, out, r.errors), 0) << r.errors.str();
            SettingsProblem problem;
            const std::optional<RequestedSettings> settings = parseSettings(out.str(), problem);
            ASSERT_TRUE(settings) << problem.where << ": " << problem.problem << "\n" << out.str();
            // Compares the whole request, so a member that --show writes and the parser misreads,
            // or does not pick up, fails here. The JSON is added to the message so that the two
            // can be set side by side.
            EXPECT_EQ(*settings, c.settings) << out.str();
        }
        SCOPED_TRACE(std::to_string(ports) + " ports, factory-fresh");
        // A new Rig from an unedited setup, so nothing of the configured units above carries over.
        Rig fresh(SwitchSetup(ports).state());
        std::ostringstream out;
        ASSERT_EQ(showConfiguration(fresh.app, 0x378, ShowFormat::Json, out, fresh.errors), 0);
        SettingsProblem problem;
        const std::optional<RequestedSettings> settings = parseSettings(out.str(), problem);
        ASSERT_TRUE(settings) << problem.where << ": " << problem.problem;
        // The lists must be present although they are empty. This also guards the dereferences
        // that follow.
        ASSERT_TRUE(settings->trunks && settings->staticMacs && settings->vlans);
        EXPECT_TRUE(settings->trunks->empty());
        EXPECT_TRUE(settings->staticMacs->empty());
        EXPECT_TRUE(settings->vlans->empty());
        // The ports are listed even on a fresh unit, one element for each.
        EXPECT_EQ(settings->ports.size(), static_cast<size_t>(ports));
        // Comparing an optional with a plain value also fails when it is unset, so this and the
        // next two lines check that the setting was written as well as what it is.
        EXPECT_EQ(settings->agingEnabled, true);
        EXPECT_EQ(settings->agingMinutes, 5);
        EXPECT_EQ(settings->balanceByMac, true);
    }
}

// The file itself: read whole when it is a regular file of bounded size,
// and named with the place and problem in the one line a refusal prints.
TEST(SettingsFile, TheFileIsReadAsTheBackupIs) {
    // The files below are given by bare name, so a message can begin with the name exactly as it
    // was passed, without a directory that changes from run to run.
    TempDir dir;
    std::string failure;
    writeFile("good.json", "{\"load_balancing\": \"port\"}");
    const auto good = readSettingsFile("good.json", failure);
    // Shows the reason when the good file is refused, which makes the checks on bad files below
    // easier to trust.
    ASSERT_TRUE(good) << failure;
    EXPECT_EQ(good->balanceByMac, false);

    struct Case {
        // A path as given and the complete line expected for it: the path, then the place and
        // problem, or the reason the file could not be read.
        std::string path, failure;
    };
    writeFile("bad.json", "{\"ports\": [{\"port\": 30}]}");
    // The file name holds a real escape character, while the key spells it as a JSON escape that
    // the parser decodes into the same character. Both must come out as the four visible
    // characters \x1b, so neither can move the cursor or clear the screen of the terminal the
    // message is printed on.
    writeFile("od\x1b[1mdd.json", "{\"x\\u001b[2J\": 1}");
    // One byte over the limit. It holds nothing but blanks, which would be a syntax error if
    // parsed, so the message expected below shows that the size is judged first.
    writeFile("large.json", std::string(MaxInputFileSize + 1, ' '));
    // A directory can exist under the right name and still not be a file to read, so it gets a
    // message of its own.
    std::filesystem::create_directory("folder.json");
    const Case cases[] = {
        {"bad.json", "bad.json: ports[0].port: 30 is not a port (1 to 24)"},
        // Names and keys from outside reach the terminal escaped.
        {"od\x1b[1mdd.json", "od\\x1b[1mdd.json: x\\x1b[2J: unknown key"},
        {"missing.json", "missing.json: cannot open: No such file or directory"},
        {"folder.json", "folder.json: is a directory, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The string is shared by the cases. Clearing it keeps a message left from the case before
        // from passing for this one.
        failure.clear();
        EXPECT_FALSE(readSettingsFile(c.path, failure));
        EXPECT_EQ(failure, c.failure);
    }
    failure.clear();
    // This file is checked apart from the table because only two parts of its message are fixed
    // here, the name and the words "larger than". The rest may change without breaking the test.
    EXPECT_FALSE(readSettingsFile("large.json", failure));
    EXPECT_NE(failure.find("large.json: "), std::string::npos) << failure;
    EXPECT_NE(failure.find("larger than"), std::string::npos) << failure;
}

}  // namespace
}  // namespace testing
}  // namespace morvale
