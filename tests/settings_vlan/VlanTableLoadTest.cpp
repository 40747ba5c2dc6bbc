// The VLAN Mapping screen's table, loaded from the VLAN store: the VLANs
// each store gives, packed into rows, and VLAN 1 put on the screen.
#include <optional>

#include "rig/VlanScreen.h"

namespace morvale::testing {
namespace {

// Turns each table row back into a mask, entry i becoming bit i, so that rows compare directly
// with portSet values. Empty rows at the end are cut off because the unused part of the table is
// empty; an empty row between filled ones stays and would fail the comparison.
std::vector<PortMask> loadedRows(VlanSettings& vlans) {
    std::vector<PortMask> rows;
    for (const auto& row : vlans.VlanTable) {
        PortMask mask = 0;
        // All 32 entries are read whatever the port count, so a port the model lacks would show up
        // as an extra bit.
        for (int i = 0; i < 32; ++i)
            if (row[i]) mask |= PortMask{1} << i;
        rows.push_back(mask);
    }
    while (!rows.empty() && rows.back() == 0) rows.pop_back();
    return rows;
}

struct LoadCase {
    const char* name;
    int ports;
    std::vector<PortMask> eepromEntries;  // with the VLAN EEPROM fitted
    // Whether it holds a value picks the store: with one, the test writes a VLAN file; without, it
    // fits the EEPROM and uses eepromEntries.
    std::optional<std::string> file;      // without it, the VLAN file's text
    // Given without trailing empty rows, as loadedRows() returns them.
    std::vector<PortMask> rows;           // the table as loaded
};

std::vector<LoadCase> loadCases() {
    const std::string zeros29(29, '0');
    // Lengths decide several cases. A 301-character line is split into pieces of 255 and 46, both
    // over the 32 digits allowed; 255 zeros and a 1 leave the 1 as a line of its own, hence port
    // 1. Eight empty lines use up all the entries looked at on 8 ports, but only half of them on
    // 16. The NUL case passes its length, 7, because the text would otherwise end at the NUL, and
    // its literal is split so that the digit after the NUL is not read as part of the escape.
    std::vector<LoadCase> cases = {
        {"EEPROM: the first empty entry ends the list", 24,
         {portSet({1, 2}), portSet({3, 4, 5}), 0, portSet({6, 7})}, std::nullopt,
         {portSet({1, 2}), portSet({3, 4, 5})}},
        {"EEPROM: one VLAN of every port is none", 8, {0x0000FFFF}, std::nullopt, {}},
        {"EEPROM: ports the model lacks are dropped", 8, {portSet({1, 9, 17}), portSet({2, 3})}, std::nullopt,
         {portSet({1}), portSet({2, 3})}},
        {"EEPROM: sixteen entries", 24, std::vector<PortMask>(16, portSet({5, 6})), std::nullopt,
         std::vector<PortMask>(16, portSet({5, 6}))},
        {"file: ports 1, 2 and 32 on 24 ports", 24, {}, "11" + zeros29 + "1\r\n", {portSet({1, 2})}},
        {"file: ports 1, 2 and 32 on 8 ports", 8, {}, "11" + zeros29 + "1\r\n", {portSet({1, 2})}},
        {"file: port 24 kept on 24 ports", 24, {}, "1" + std::string(22, '0') + "1\r\n", {portSet({1, 24})}},
        {"file: port 24 dropped on 8 ports", 8, {}, "11" + std::string(21, '0') + "1\r\n", {portSet({1, 2})}},
        {"file: 33 digits are too long", 24, {}, std::string(33, '1') + "\r\n" + "0011\r\n", {portSet({3, 4})}},
        {"file: 32 digits and CR LF fit", 24, {}, std::string(32, '1') + "\r\n" + "11\r\n",
         {portRange(1, 24), portSet({1, 2})}},
        {"file: 32 digits and LF fit", 24, {}, std::string(32, '1') + "\n" + "11\n", {portRange(1, 24), portSet({1, 2})}},
        {"file: a lone CR is a character, CR CR LF too long", 24, {}, std::string(32, '1') + "\r\r\n" + "011\r\n",
         {portSet({2, 3})}},
        {"file: a lone CR does not end a line", 24, {}, "11\r11\n", {portSet({1, 2, 4, 5})}},
        {"file: comment lines", 24, {}, "//" + std::string(30, '1') + "\r\n//\r\n" + "101\r\n", {portSet({1, 3})}},
        {"file: only the character 1 sets a port", 24, {}, "1x1\r\n", {portSet({1, 3})}},
        {"file: NUL and other bytes set nothing", 24, {}, std::string("1\0" "1\xff 1\n", 7), {portSet({1, 3, 6})}},
        {"file: empty lines take the first positions of 8", 8, {}, std::string(8, '\n') + "11\n0011\n", {}},
        {"file: empty lines on 16 ports leave room", 16, {}, std::string(8, '\n') + "11\n0011\n",
         {portSet({1, 2}), portSet({3, 4})}},
        {"file: LF line ends", 24, {}, "1100\n0011\n", {portSet({1, 2}), portSet({3, 4})}},
        {"file: CR LF line ends", 24, {}, "1100\r\n0011\r\n", {portSet({1, 2}), portSet({3, 4})}},
        {"file: no line end at the end", 24, {}, "1100\r\n0110", {portSet({1, 2}), portSet({2, 3})}},
        {"file: a line of 256 characters ends in a line of its own", 24, {},
         std::string(255, '0') + "1\r\n" + "0011\r\n", {portSet({1}), portSet({3, 4})}},
        {"file: both pieces of a 301-character line too long", 24, {}, std::string(301, '1') + "\n01\n",
         {portSet({2})}},
        {"file: one VLAN of every port is none", 8, {}, "11111111\r\n", {}},
        {"file: empty", 24, {}, "", {}},
    };
    // Only the first port-count entries are looked at.
    std::string many;
    std::vector<PortMask> first24;
    for (int i = 0; i < 30; ++i) {
        std::string line(32, '0');
        line[i % 24] = '1';
        line[(i + 1) % 24] = '1';
        many += line + "\n";
        if (i < 24) first24.push_back(portSet({i % 24 + 1, (i + 1) % 24 + 1}));
    }
    cases.push_back({"file: 30 lines on 24 ports", 24, {}, many, first24});
    return cases;
}

TEST(VlanTableLoad, FillsTheTableAndShowsVlanOne) {
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(c.file ? vlanSwitch(c.ports).vlanFile(*c.file)
                               : vlanSwitch(c.ports).vlanEeprom(true).storedVlans(c.eepromEntries));
        ASSERT_TRUE(r.start());
        r.run("");  // enter the screen: refresh, load, draw

        EXPECT_EQ(loadedRows(r.vlans()), c.rows);
        // The index of the last row, so sixteen entries give 15. The empty case is handled apart
        // because size() - 1 is unsigned and would wrap round. A value of 0 thus stands for one
        // VLAN as well as for none.
        EXPECT_EQ(r.vlans().lastVlan, c.rows.empty() ? 0 : c.rows.size() - 1);
        EXPECT_EQ(r.vlans().currentVlan, 0);
        EXPECT_EQ(r.vlanId(), "[ 1]");
        EXPECT_EQ(r.cellsShownOn(), c.rows.empty() ? 0 : c.rows[0]);
        for (int p = 1; p <= r.ports; ++p) {
            const bool on = !c.rows.empty() && ((c.rows[0] >> (p - 1)) & 1);
            EXPECT_EQ(r.screen().items[p].optionIndex, on ? 1 : 0) << "port " << p;
        }
    }
}

TEST(VlanTableLoad, NoFileMeansNoVlan) {
    VlanScreenRig r(vlanSwitch(16));
    ASSERT_TRUE(r.start());
    r.vlans().VlanTable[3][2] = 1;  // stale rows are cleared by every load
    // Called directly, without entering the screen, so it must be this load that clears the row.
    r.vlans().loadVlanTable();
    EXPECT_TRUE(loadedRows(r.vlans()).empty());
    EXPECT_EQ(r.vlans().lastVlan, 0);
}

}  // namespace
}  // namespace morvale::testing
