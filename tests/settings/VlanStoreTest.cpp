// The VLAN store: the presence probe, the VLAN EEPROM and the VLAN file,
// loading the table onto the VLAN Mapping screen, and the file replacement
// that never leaves a half-written store.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "rig/VlanScreen.h"

namespace morvale::testing {
namespace {

std::vector<PortMask> loadedRows(VlanStore& store) {
    std::vector<PortMask> rows;
    for (const auto& row : store.VlanTable) {
        PortMask mask = 0;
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
    std::optional<std::string> file;      // without it, the VLAN file's text
    std::vector<PortMask> rows;           // the table as loaded
};

std::vector<LoadCase> loadCases() {
    const std::string zeros29(29, '0');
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

TEST(VlanStoreLoad, FillsTheTableAndShowsVlanOne) {
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(c.file ? vlanSwitch(c.ports).vlanFile(*c.file)
                               : vlanSwitch(c.ports).vlanEeprom(true).storedVlans(c.eepromEntries));
        ASSERT_TRUE(r.start());
        r.run("");  // enter the screen: refresh, load, draw

        EXPECT_EQ(loadedRows(r.store()), c.rows);
        EXPECT_EQ(r.store().lastVlan, c.rows.empty() ? 0 : c.rows.size() - 1);
        EXPECT_EQ(r.store().currentVlan, 0);
        EXPECT_EQ(r.vlanId(), "[ 1]");
        EXPECT_EQ(r.cellsShownOn(), c.rows.empty() ? 0 : c.rows[0]);
        for (int p = 1; p <= r.ports; ++p) {
            const bool on = !c.rows.empty() && ((c.rows[0] >> (p - 1)) & 1);
            EXPECT_EQ(r.screen().items[p].optionIndex, on ? 1 : 0) << "port " << p;
        }
    }
}

TEST(VlanStoreLoad, NoFileMeansNoVlan) {
    VlanScreenRig r(vlanSwitch(16));
    ASSERT_TRUE(r.start());
    r.store().VlanTable[3][2] = 1;  // stale rows are cleared by every load
    r.store().loadVlanTable();
    EXPECT_TRUE(loadedRows(r.store()).empty());
    EXPECT_EQ(r.store().lastVlan, 0);
}

TEST(VlanStoreLoad, EntriesBehindTheFirstEmptyOneAreNeverRead) {
    VlanScreenRig r(
        vlanSwitch(24).vlanEeprom(true).storedVlans({portSet({1, 2}), portSet({3, 4}), 0, portSet({5, 6})}));
    ASSERT_TRUE(r.start());
    r.sim.setTracing(true);
    std::array<PortMask, 32> entries{};
    r.store().readVlanStore(entries);
    EXPECT_EQ(entries[0], portSet({1, 2}));
    EXPECT_EQ(entries[1], portSet({3, 4}));
    EXPECT_EQ(entries[2], 0u);
    const auto addresses = r.trace(3).addressesSent();
    for (uint8_t a : addresses) EXPECT_TRUE(a < 12 || a == 0xAA) << int(a);
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), 11), addresses.end());
}

// ------------------------------------------------------------ presence probe

TEST(VlanStoreProbe, AnswersOnlyWhenTheTestByteSticks) {
    const struct {
        const char* name;
        bool fitted;
        uint8_t result;
        size_t testByteWrites;
    } cases[] = {{"fitted", true, 1, 2}, {"absent", false, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchSetup setup = vlanSwitch(8).vlanEeprom(c.fitted);
        if (c.fitted) setup.set(3, 0xAA, 0x3C);
        Rig rig(setup);
        ASSERT_TRUE(rig.start());
        rig.sim.setTracing(true);
        EXPECT_EQ(rig.app.vlanStore.probeVlanEeprom(), c.result);
        EXPECT_EQ(rig.app.link.port.currentBus(), 3);
        if (c.fitted) {
            EXPECT_EQ(rig.trace(3).addressesWritten(), std::vector<uint8_t>(c.testByteWrites, 0xAA));
            EXPECT_EQ(rig.chip(3)[0xAA], 0x3C);
        } else {
            EXPECT_EQ(rig.trace(3).refusedWrites(), c.testByteWrites);
        }
    }
}

// ------------------------------------------------------------ writing

TEST(VlanStoreWrite, EepromRowsGoToTheFirstAddressesOnly) {
    SwitchSetup setup = vlanSwitch(24).vlanEeprom(true);
    for (unsigned a = 0; a < 64; ++a) setup.set(3, a, 0xEE);
    Rig rig(setup);
    ASSERT_TRUE(rig.start());
    VlanStore& store = rig.app.vlanStore;
    VlanRows table{};
    table[0][0] = table[0][23] = 1;                 // ports 1, 24
    table[1][8] = table[1][9] = table[1][16] = 1;   // ports 9, 10, 17
    table[2][7] = 1;                                // port 8
    table[2][6] = 2;                                // not exactly 1: no bit
    table[3][0] = 1;                                // behind last: not written

    rig.sim.setTracing(true);
    EXPECT_TRUE(store.writeVlanStore(&table, 2));
    const auto eeprom = rig.chip(3);
    const uint8_t expected[12] = {0x01, 0x00, 0x80, 0x00, 0x00, 0x03, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00};
    for (unsigned a = 0; a < 12; ++a) EXPECT_EQ(eeprom[a], expected[a]) << a;
    for (unsigned a = 12; a < 64; ++a) EXPECT_EQ(eeprom[a], 0xEE) << a;
    std::vector<uint8_t> writes = {0xAA, 0xAA};
    for (uint8_t a = 0; a < 12; ++a) writes.push_back(a);
    EXPECT_EQ(rig.trace(3).addressesWritten(), writes);

    // Clearing writes zeros to all 64 bytes; the rows then stand alone.
    EXPECT_TRUE(store.writeVlanStore(nullptr, -1));
    EXPECT_TRUE(store.writeVlanStore(&table, 2));
    const auto after = rig.chip(3);
    for (unsigned a = 12; a < 64; ++a) EXPECT_EQ(after[a], 0) << a;
    store.loadVlanTable();
    EXPECT_EQ(loadedRows(store), (std::vector<PortMask>{portSet({1, 24}), portSet({9, 10, 17}), portSet({8})}));
}

TEST(VlanStoreWrite, FileLinesAreThirtyTwoDigitsAndCrLf) {
    VlanScreenRig r(vlanSwitch(8));
    ASSERT_TRUE(r.start());
    VlanRows table{};
    table[0][0] = table[0][1] = 1;
    table[1][2] = table[1][7] = 1;
    EXPECT_TRUE(r.store().writeVlanStore(&table, 1));
    EXPECT_EQ(fileContents(VlanFileName), std::string("11") + std::string(30, '0') + "\r\n" + "00100001" +
                                          std::string(24, '0') + "\r\n");
    // Only the store file is left in the directory.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(r.dir.path())) {
        EXPECT_EQ(e.path().filename(), VlanFileName);
        ++files;
    }
    EXPECT_EQ(files, 1);
    r.store().loadVlanTable();
    EXPECT_EQ(loadedRows(r.store()), (std::vector<PortMask>{portSet({1, 2}), portSet({3, 8})}));
}

TEST(VlanStoreWrite, ClearingTheFileLeavesItEmpty) {
    const std::string old = vlanFileLines({portSet({1, 2}), portSet({3, 4})});
    VlanScreenRig r(vlanSwitch(8).vlanFile(old));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(loadedRows(r.store()).size(), 2u);
    EXPECT_TRUE(r.store().writeVlanStore(nullptr, -1));
    ASSERT_TRUE(std::filesystem::exists(VlanFileName));
    EXPECT_EQ(std::filesystem::file_size(VlanFileName), 0u);
    r.store().loadVlanTable();
    EXPECT_TRUE(loadedRows(r.store()).empty());
    EXPECT_EQ(r.store().lastVlan, 0);
}

TEST(VlanStoreWrite, ReplacingTheFileKeepsItsPermissions) {
    const std::string old = vlanFileLines({portSet({1, 2})});
    VlanScreenRig r(vlanSwitch(8).vlanFile(old));
    ASSERT_TRUE(r.start());
    ASSERT_EQ(::chmod(VlanFileName, 0640), 0);
    VlanRows table{};
    table[0][4] = table[0][5] = 1;
    EXPECT_TRUE(r.store().writeVlanStore(&table, 0));
    EXPECT_EQ(fileContents(VlanFileName), vlanFileLine(portSet({5, 6})));
    struct stat st {};
    ASSERT_EQ(::stat(VlanFileName, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(VlanStoreWrite, AFileThatCannotBeWrittenLeavesTheOldStore) {
    const std::string old = vlanFileLines({portSet({1, 2}), portSet({3, 4})});
    struct FaultCase {
        const char* name;
        std::function<void(VlanScreenRig&)> arrange;
        std::vector<std::string> namesAfter;  // the directory's entries afterwards
    };
    const FaultCase cases[] = {
        {"disk full", [](VlanScreenRig&) {}, {VlanFileName}},
        {"store name taken by a directory", [](VlanScreenRig&) {
             std::filesystem::remove(VlanFileName);
             std::filesystem::create_directory(VlanFileName);
             std::ofstream(std::string(VlanFileName) + "/keep") << "x";
         }, {VlanFileName}},
        {"directory missing", [](VlanScreenRig& r) { r.store().directory = (r.dir.path() / "missing").string(); },
         {VlanFileName}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        VlanScreenRig r(vlanSwitch(8).vlanFile(old));
        ASSERT_TRUE(r.start());
        c.arrange(r);
        VlanRows table{};
        for (int i = 0; i < 8; ++i) table[0][i] = table[1][i] = table[2][i] = 1;
        bool written;
        {
            std::optional<FileSizeLimit> full;
            if (std::string(c.name) == "disk full") full.emplace(40);
            written = r.store().writeVlanStore(&table, 2);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(namesIn(r.dir.path()), c.namesAfter);
        if (std::filesystem::is_regular_file(VlanFileName)) {
            EXPECT_EQ(fileContents(VlanFileName), old);
        } else {
            EXPECT_EQ(namesIn(VlanFileName), std::vector<std::string>{"keep"});
        }
        // Clearing fails the same way.
        EXPECT_TRUE(r.store().writeVlanStore(nullptr, -1) == (std::string(c.name) == "disk full"));
    }
}

TEST(VlanStoreWrite, AReadOnlyDirectoryLeavesTheOldStore) {
    const std::string old = vlanFileLines({portSet({1, 2})});
    VlanScreenRig r(vlanSwitch(8).vlanFile(old));
    ASSERT_TRUE(r.start());
    ASSERT_EQ(::chmod(r.dir.path().c_str(), 0555), 0);
    if (::access(r.dir.path().c_str(), W_OK) == 0) {
        ::chmod(r.dir.path().c_str(), 0755);
        GTEST_SKIP() << "permissions do not bind this user (root): covered by the other store faults";
    }
    VlanRows table{};
    table[0][6] = table[0][7] = 1;
    EXPECT_FALSE(r.store().writeVlanStore(&table, 0));
    EXPECT_FALSE(r.store().writeVlanStore(nullptr, -1));
    ::chmod(r.dir.path().c_str(), 0755);
    EXPECT_EQ(fileContents(VlanFileName), old);
    EXPECT_EQ(namesIn(r.dir.path()), std::vector<std::string>{VlanFileName});
}

TEST(VlanStoreWrite, EepromWritesReportSuccess) {
    VlanScreenRig r(vlanSwitch(8).vlanEeprom(true));
    ASSERT_TRUE(r.start());
    r.store().directory = (r.dir.path() / "missing").string();  // the file is not involved
    VlanRows table{};
    table[0][0] = table[0][1] = 1;
    EXPECT_TRUE(r.store().writeVlanStore(&table, 0));
    EXPECT_EQ(r.vlanEepromEntries()[0], portSet({1, 2}));
    EXPECT_FALSE(std::filesystem::exists(VlanFileName));
}

// Every change of the VLAN EEPROM is read back: a byte it keeps, or a
// switch that stops answering after the store was read (a VLAN EEPROM that
// then passes the presence test as absent), fails the change, and the VLAN
// file is never written in its place.
TEST(VlanStoreWrite, AChangeThatDoesNotReadBackFails) {
    VlanRows table{};
    table[0][0] = table[0][1] = 1;
    table[1][2] = table[1][3] = 1;
    const struct {
        const char* name;
        std::function<bool(VlanStore&)> change;
    } changes[] = {
        {"rows written", [&](VlanStore& s) { return s.writeVlanStore(&table, 1); }},
        {"list cleared", [](VlanStore& s) { return s.writeVlanStore(nullptr, -1); }},
        {"list replaced", [&](VlanStore& s) { return s.rewriteVlanStore(table, 1); }},
        {"VLAN EEPROM's list emptied", [](VlanStore& s) { return s.clearVlanEeprom(); }},
    };
    // Byte 5 keeps 0x99: it is written by every change above.
    const SwitchSetup kept = vlanSwitch(8).vlanEeprom(true).set(3, 5, 0x99).writeProtect({3, 0x05, 0x05});
    uint64_t started = 0;
    {
        Rig r(kept);
        ASSERT_TRUE(r.start());
        started = r.sim.state().portReads + r.sim.state().portWrites;
    }
    for (const auto& c : changes) {
        for (const char* fault : {"a byte kept", "cable pulled", "SDA held low"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + fault);
            SwitchSetup setup = vlanSwitch(8).vlanEeprom(true);
            if (fault[0] == 'a') setup = kept;
            if (fault[0] == 'c') setup.cablePulledAfter(started);
            if (fault[0] == 'S') setup.sdaLowAfter(started);
            Rig r(setup);
            ASSERT_TRUE(r.start());
            ASSERT_EQ(r.app.vlanStore.place(), layout::VlanStorePlace::VlanEeprom);
            EXPECT_FALSE(c.change(r.app.vlanStore));
            EXPECT_FALSE(std::filesystem::exists(VlanFileName));
        }
        SCOPED_TRACE(std::string(c.name) + ", healthy");
        Rig healthy(vlanSwitch(8).vlanEeprom(true));
        ASSERT_TRUE(healthy.start());
        EXPECT_TRUE(c.change(healthy.app.vlanStore));
    }
}

// The factory reset's clear of the VLAN EEPROM: its list alone is emptied,
// the presence-test byte and the bytes behind the list keep what they held;
// without a VLAN EEPROM only the presence test goes on bus 3 and the VLAN
// file stays as it is.
TEST(VlanStoreClear, EmptiesTheVlanEepromsListOnly) {
    SwitchSetup withEeprom = vlanSwitch(8).vlanEeprom(true);
    for (unsigned a = 0; a < 256; ++a) withEeprom.set(3, a, static_cast<uint8_t>(a + 1));
    {
        SCOPED_TRACE("VLAN EEPROM");
        VlanScreenRig r(withEeprom);
        ASSERT_TRUE(r.start());
        EXPECT_TRUE(r.store().clearVlanEeprom());
        const auto vlan = r.chip(3);
        for (unsigned a = 0; a < 256; ++a) EXPECT_EQ(vlan[a], a < 0x40 ? 0 : static_cast<uint8_t>(a + 1)) << a;
    }
    {
        SCOPED_TRACE("VLAN file");
        const std::string text = "1100" + std::string(28, '0') + "\r\n";
        VlanScreenRig r(vlanSwitch(8).vlanFile(text));
        ASSERT_TRUE(r.start());
        r.sim.setTracing(true);
        EXPECT_TRUE(r.store().clearVlanEeprom());
        EXPECT_EQ(fileContents(VlanFileName), text);
        // With nothing on the bus the trace shows only the refused device
        // addresses: a write is START, A6, STOP right after the previous STOP
        // (its polls then repeat START, A6), a read is START, A6, START, A7.
        const BusTrace bus3 = r.trace(3);
        EXPECT_EQ(bus3.refusedWrites(), 1u) << "the presence test's byte only";
        EXPECT_EQ(bus3.refusedReads(), 2u) << "the presence test reads its byte before and after";
    }
}

}  // namespace
}  // namespace morvale::testing
