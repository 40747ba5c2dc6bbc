// morvale-sim: the description of a switch and the create and show commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rig/TestDir.h"
#include "sim/SimState.h"

namespace morvale {
namespace {

using testing::TempDir;

// A newline at the end of the text adds no empty last element, so text with and without a final
// newline gives the same list.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The whole line must match, so an expected "vlans: 2" is not satisfied by "vlans: 20", nor by the
// same words inside a longer line.
bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : lines(text))
        if (l == line) return true;
    return false;
}

// When nothing matches, the result is a placeholder that is itself no line of the text. That is
// why hasLine(text, lineStarting(text, p)) is false exactly when no line starts with p, and the
// tests below use it to prove absence.
std::string lineStarting(const std::string& text, const std::string& prefix) {
    for (const std::string& l : lines(text))
        if (l.rfind(prefix, 0) == 0) return l;
    return "(no line starting with '" + prefix + "')";
}

// Bytes 00 to 5d are summed modulo 256 and the negated sum goes to 5e, so that 00 to 5e add up to
// zero. A sum of 12 hex, for example, stores ee. Bytes from 5f on are not covered.
void setChecksum(std::array<uint8_t, 256>& b) {
    uint8_t sum = 0;
    for (int i = 0; i <= 0x5D; ++i) sum = static_cast<uint8_t>(sum + b[i]);
    b[0x5E] = static_cast<uint8_t>(-sum);
}

TEST(DescribeSwitch, FreshSwitchInWords) {
    const std::string text = describeSwitch(factoryFreshSwitch(24));
    for (const char* line : {
             "model: 24 ports (model code 3, 3 chips)",
             "version chip 0: a1",
             "checksum chip 0: ok",
             "checksum chip 2: ok",
             "aging: enabled",
             "aging-time: 5 min (code ff)",
             "load-balancing: mac",
             "port 1: flow-control off, security off, full-duplex on, trunk no",
             "port 24: flow-control off, security off, full-duplex on, trunk no",
             "mask port 1: 1-24",
             "mask port 24: 1-24",
             "static-macs: 0",
             "vlan-eeprom: present",
             "vlans: 0",
             "reset-releases: 0",
             "port-reads: 0",
             "write-busy-polls: 1",
             "write-cycle-us: 0",
             "protocol-violations: 0",
             "byte-writes bus 0: 0",
             "byte-writes bus 2: 0",
             "byte-writes bus 3: 0",
         })
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    // A 24-port model must stop at port 24; the placeholder from lineStarting makes this a test
    // for absence.
    EXPECT_FALSE(hasLine(text, lineStarting(text, "port 25:")));
    // With 8 ports and no VLAN EEPROM only bus 0 carries a device, so it is the one bus that gets
    // a byte-writes line.
    const std::string small = describeSwitch(factoryFreshSwitch(8, false));
    EXPECT_TRUE(hasLine(small, "byte-writes bus 0: 0")) << small;
    for (const char* absent : {"byte-writes bus 1", "byte-writes bus 3"})
        EXPECT_EQ(small.find(absent), std::string::npos) << "no device, nothing counted: no line";
    EXPECT_TRUE(hasLine(describeSwitch(factoryFreshSwitch(8, false)), "vlan-eeprom: absent"));
    EXPECT_TRUE(hasLine(describeSwitch(factoryFreshSwitch(8)), "model: 8 ports (model code 0, 1 chip)"));
}

TEST(DescribeSwitch, SettingsBitsAndTables) {
    SimState s = factoryFreshSwitch(16);
    // These are references into s, so the writes below change the state that is described later.
    // Bus 0 holds the chip of ports 1-8, bus 1 that of ports 9-16.
    auto& c0 = *s.buses[0];
    auto& c1 = *s.buses[1];
    c0[0x00] = 0x08;  // aging off
    c0[0x01] = 0x00;  // port-based load balancing
    c0[0x02] = 0x99;
    // Port 10 = chip 1, port k = 1: flow control on, full duplex off.
    c1[0x22] = 0x01;
    // A port owns two bytes from 20 on: port k of a chip, counted from 0, uses 20 + 2k and the
    // byte after it. Port 10 therefore has 22 and 23, port 11 has 24 and 25, and port 9 at 20 and
    // 21 keeps its fresh settings.
    c1[0x23] = 0x0E;
    // Port 11: security on, trunk member.
    c1[0x24] = 0x02;
    c1[0x25] = 0x4F;
    // Forwarding masks of ports 1, 2 and 9 (most significant byte first).
    const uint8_t m1[4] = {0x00, 0x00, 0x00, 0xF6};  // 2,3,5-8
    // An empty mask must be printed as "none", not as an empty list.
    const uint8_t m2[4] = {0x00, 0x00, 0x00, 0x00};
    // Bit n of the 32-bit mask stands for port n + 1. The leading 80 is bit 31, port 32; the two
    // 01 bytes are bits 16 and 8, ports 17 and 9; 05 is bits 0 and 2, ports 1 and 3.
    const uint8_t m9[4] = {0x80, 0x01, 0x01, 0x05};  // 1,3,9,17,32
    // A mask takes four bytes from 30 on, so port 2 starts at 34. Port 9 is the first port of chip
    // 1 and starts at 30 again.
    for (int i = 0; i < 4; ++i) {
        c0[0x30 + i] = m1[i];
        c0[0x34 + i] = m2[i];
        c1[0x30 + i] = m9[i];
    }
    // Two static MAC entries.
    c0[0x5F] = 0x5F + 16;
    // An entry is eight bytes: source, destination and the six bytes of the address. Ports count
    // from 0 here, so 4 is shown as port 5, while the destination 33 is shown as trunk 2.
    const uint8_t e0[8] = {4, 33, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const uint8_t e1[8] = {15, 15, 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01};
    // The entries fill 60 to 6f, and the end marker set above, 5f + 16 = 6f, is the offset of the
    // last byte in use.
    for (int i = 0; i < 8; ++i) {
        c0[0x60 + i] = e0[i];
        c0[0x68 + i] = e1[i];
    }
    // This has to follow the changes to bytes 00 to 5d of chip 0; computed earlier, the sum would
    // be stale and the line "checksum chip 0: ok" would be missing.
    setChecksum(c0);
    c1[0x5E] = 0x00;  // wrong
    // VLANs: ports 1,2; ports 9-16 and 32; then an empty entry ends the list.
    auto& v = *s.buses[3];
    // A VLAN entry is four bytes with the least significant first, the reverse of the forwarding
    // masks. Here 03 in byte 0 is ports 1 and 2, ff in byte 1 is ports 9-16, and 80 in byte 3 is
    // port 32.
    v[0] = 0x03;
    v[4 + 1] = 0xFF;
    v[4 + 3] = 0x80;
    v[12] = 0x01;  // behind the empty third entry: not listed
    s.portReads = 12;
    s.runningAccesses = 3;
    s.writeProtect = {{1, 0x30, 0x4F}};
    // Bus 1 has a device but a count of 0, and its line is still expected.
    s.byteWrites = {12, 0, 0, 3};

    const std::string text = describeSwitch(s);
    for (const char* line : {
             "aging: disabled",
             "aging-time: 3 min (code 99)",
             "load-balancing: port",
             "port 10: flow-control on, security off, full-duplex off, trunk no",
             "port 11: flow-control off, security on, full-duplex on, trunk yes",
             "port 9: flow-control off, security off, full-duplex on, trunk no",
             "mask port 1: 2,3,5-8",
             "mask port 2: none",
             "mask port 9: 1,3,9,17,32",
             "mask port 16: 1-16",
             "static-macs: 2",
             "static-mac 1: port 5 -> trunk 2 00:11:22:33:44:55",
             "static-mac 2: port 16 -> port 16 de:ad:be:ef:00:01",
             "checksum chip 0: ok",
             "vlans: 2",
             "vlan 1: 1,2",
             "vlan 2: 9-16",  // port 32 is beyond the model
             "port-reads: 12",
             "running-accesses: 3",
             "write-protect bus 1: 30-4f",
             "byte-writes bus 0: 12",
             "byte-writes bus 1: 0",
             "byte-writes bus 3: 3",
         })
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    // rfind(prefix, 0) == 0 is a test for a prefix, which leaves the rest of the line open.
    EXPECT_EQ(lineStarting(text, "checksum chip 1:").rfind("checksum chip 1: wrong", 0), 0u);
    // The changes at 00, 01, 02 and the end marker 5f were made on chip 0 alone, so chip 1, still
    // fresh there, differs at exactly these offsets.
    EXPECT_EQ(lineStarting(text, "switch-wide chip 1:").rfind("switch-wide chip 1: differs at 00,01,02,5f", 0), 0u);
    EXPECT_FALSE(hasLine(text, "vlan 3: 1"));
}

TEST(DescribeSwitch, ImplausibleContentsAreReportedNotTrusted) {
    SimState s = factoryFreshSwitch(24);
    (*s.buses[0])[0x5F] = 0x60;
    // The model code still promises 24 ports, but the chip of ports 17-24 is now gone.
    s.buses[2].reset();
    const std::string text = describeSwitch(s);
    // Marker 60 would mean one byte of entries, which is no multiple of eight.
    EXPECT_TRUE(hasLine(text, "static-macs: bad end marker 60")) << text;
    EXPECT_TRUE(hasLine(text, "chip 2: no EEPROM")) << text;
    EXPECT_FALSE(hasLine(text, lineStarting(text, "port 17:")));
    SimState none;  // no devices at all
    EXPECT_NO_THROW(describeSwitch(none));
}

struct Command {
    int status;
    std::string out, err;
};

// Runs the command in-process with string streams in place of the standard ones. The arguments
// start at the command word, without a program name.
Command run(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = runSimCommand(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(SimCommand, CreateWritesTheRequestedFreshSwitch) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        SimState expected;
    };
    // Each option is paired with the factoryFreshSwitch argument it should change. The port base
    // is read as hex, with or without 0x.
    const std::vector<Case> cases = {
        {{"create", "a.sim"}, factoryFreshSwitch(24, true, true, 0x378)},
        {{"create", "b.sim", "--ports=8"}, factoryFreshSwitch(8, true, true, 0x378)},
        {{"create", "--ports=16", "--no-vlan-eeprom", "c.sim"}, factoryFreshSwitch(16, false, true, 0x378)},
        {{"create", "d.sim", "--no-full-duplex", "--port-base=2bc"}, factoryFreshSwitch(24, true, false, 0x2BC)},
        {{"create", "e.sim", "--port-base=0x3F8"}, factoryFreshSwitch(24, true, true, 0x3F8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const Command r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // In one case the options come before the file name, so args[1] is not the file there.
        const std::string file = c.args[1] == "--ports=16" ? "c.sim" : c.args[1];
        std::string error;
        const auto loaded = loadStateFile(file, error);
        // An ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(*loaded, c.expected);
    }
}

TEST(SimCommand, CreateNeverOverwrites) {
    TempDir dir;
    {
        // The inner scope closes the stream, so the text is on disk before the command runs.
        std::ofstream f("taken.sim");
        f << "precious\n";
    }
    const Command r = run({"create", "taken.sim"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("taken.sim"), std::string::npos) << r.err;
    std::ifstream in("taken.sim");
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "precious");
    // A dangling symbolic link is not followed either.
    std::filesystem::create_symlink("nowhere.sim", "link.sim");
    EXPECT_EQ(run({"create", "link.sim"}).status, 1);
    // Had the command opened the link for writing, this target would have been created.
    EXPECT_FALSE(std::filesystem::exists("nowhere.sim"));
}

TEST(SimCommand, BadCommandLinesFailWithUsage) {
    TempDir dir;
    // A port base of 10000 is hex, 65536, one more than 16 bits hold.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"create"},
        {"create", "x.sim", "--ports=32"},
        {"create", "x.sim", "--ports="},
        {"create", "x.sim", "--port-base=zz"},
        {"create", "x.sim", "--port-base=10000"},
        {"create", "x.sim", "--vlan"},
        {"create", "x.sim", "y.sim"},
        {"show"},
        {"show", "a", "b"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        const Command r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("usage: morvale-sim"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Several cases name x.sim next to a bad argument; none may have created it.
    EXPECT_FALSE(std::filesystem::exists("x.sim"));
    // Help that was asked for is a success and goes to the output stream, unlike the usage text
    // after an error.
    EXPECT_EQ(run({"--help"}).status, 0);
    EXPECT_NE(run({"--help"}).out.find("create FILE"), std::string::npos);
}

TEST(SimCommand, ShowDescribesTheFileOrNamesItsFault) {
    TempDir dir;
    ASSERT_EQ(run({"create", "s.sim", "--ports=16"}).status, 0);
    const Command shown = run({"show", "s.sim"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::string error;
    EXPECT_EQ(shown.out, describeSwitch(*loadStateFile("s.sim", error)));
    EXPECT_TRUE(hasLine(shown.out, "model: 16 ports (model code 2, 2 chips)"));

    {
        // The file already has a bus 0 section, so the appended heading alone is enough to make it
        // invalid.
        std::ofstream f("s.sim", std::ios::app);
        f << "bus 0\n";
    }
    const Command bad = run({"show", "s.sim"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("s.sim:", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find("duplicate bus 0"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(run({"show", "absent.sim"}).status, 1);
}

}  // namespace
}  // namespace morvale
