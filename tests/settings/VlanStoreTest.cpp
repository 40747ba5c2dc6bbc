// The VLAN store: the presence probe, the VLAN EEPROM and the VLAN file,
// the VLANs read from it, and the file replacement that never leaves a
// half-written store.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "rig/VlanScreen.h"

namespace morvale::testing {
namespace {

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

TEST(VlanStoreWrite, EepromEntriesGoToTheFirstAddressesOnly) {
    SwitchSetup setup = vlanSwitch(24).vlanEeprom(true);
    for (unsigned a = 0; a < 64; ++a) setup.set(3, a, 0xEE);
    Rig rig(setup);
    ASSERT_TRUE(rig.start());
    VlanStore& store = rig.app.vlanStore;
    const std::vector<PortMask> entries = {portSet({1, 24}), portSet({9, 10, 17}), portSet({8})};

    rig.sim.setTracing(true);
    EXPECT_TRUE(store.writeVlanStore(entries));
    const auto eeprom = rig.chip(3);
    const uint8_t expected[12] = {0x01, 0x00, 0x80, 0x00, 0x00, 0x03, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00};
    for (unsigned a = 0; a < 12; ++a) EXPECT_EQ(eeprom[a], expected[a]) << a;
    for (unsigned a = 12; a < 64; ++a) EXPECT_EQ(eeprom[a], 0xEE) << a;
    std::vector<uint8_t> writes = {0xAA, 0xAA};
    for (uint8_t a = 0; a < 12; ++a) writes.push_back(a);
    EXPECT_EQ(rig.trace(3).addressesWritten(), writes);

    // Clearing writes zeros to all 64 bytes; the entries then stand alone.
    EXPECT_TRUE(store.clearVlanStore());
    EXPECT_TRUE(store.writeVlanStore(entries));
    const auto after = rig.chip(3);
    for (unsigned a = 12; a < 64; ++a) EXPECT_EQ(after[a], 0) << a;
    EXPECT_EQ(store.readVlans(), entries);
}

TEST(VlanStoreWrite, FileLinesAreThirtyTwoDigitsAndCrLf) {
    VlanScreenRig r(vlanSwitch(8));
    ASSERT_TRUE(r.start());
    const std::vector<PortMask> entries = {portSet({1, 2}), portSet({3, 8})};
    EXPECT_TRUE(r.store().writeVlanStore(entries));
    EXPECT_EQ(fileContents(VlanFileName), std::string("11") + std::string(30, '0') + "\r\n" + "00100001" +
                                          std::string(24, '0') + "\r\n");
    // Only the store file is left in the directory.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(r.dir.path())) {
        EXPECT_EQ(e.path().filename(), VlanFileName);
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(r.store().readVlans(), entries);
}

TEST(VlanStoreWrite, ClearingTheFileLeavesItEmpty) {
    const std::string old = vlanFileLines({portSet({1, 2}), portSet({3, 4})});
    VlanScreenRig r(vlanSwitch(8).vlanFile(old));
    ASSERT_TRUE(r.start());
    EXPECT_EQ(r.store().readVlans().size(), 2u);
    EXPECT_TRUE(r.store().clearVlanStore());
    ASSERT_TRUE(std::filesystem::exists(VlanFileName));
    EXPECT_EQ(std::filesystem::file_size(VlanFileName), 0u);
    EXPECT_TRUE(r.store().readVlans().empty());
}

TEST(VlanStoreWrite, ReplacingTheFileKeepsItsPermissions) {
    const std::string old = vlanFileLines({portSet({1, 2})});
    VlanScreenRig r(vlanSwitch(8).vlanFile(old));
    ASSERT_TRUE(r.start());
    ASSERT_EQ(::chmod(VlanFileName, 0640), 0);
    EXPECT_TRUE(r.store().writeVlanStore(std::vector<PortMask>{portSet({5, 6})}));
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
        const std::vector<PortMask> entries(3, portRange(1, 8));
        bool written;
        {
            std::optional<FileSizeLimit> full;
            if (std::string(c.name) == "disk full") full.emplace(40);
            written = r.store().writeVlanStore(entries);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(namesIn(r.dir.path()), c.namesAfter);
        if (std::filesystem::is_regular_file(VlanFileName)) {
            EXPECT_EQ(fileContents(VlanFileName), old);
        } else {
            EXPECT_EQ(namesIn(VlanFileName), std::vector<std::string>{"keep"});
        }
        // Clearing fails the same way.
        EXPECT_TRUE(r.store().clearVlanStore() == (std::string(c.name) == "disk full"));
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
    EXPECT_FALSE(r.store().writeVlanStore(std::vector<PortMask>{portSet({7, 8})}));
    EXPECT_FALSE(r.store().clearVlanStore());
    ::chmod(r.dir.path().c_str(), 0755);
    EXPECT_EQ(fileContents(VlanFileName), old);
    EXPECT_EQ(namesIn(r.dir.path()), std::vector<std::string>{VlanFileName});
}

TEST(VlanStoreWrite, EepromWritesReportSuccess) {
    VlanScreenRig r(vlanSwitch(8).vlanEeprom(true));
    ASSERT_TRUE(r.start());
    r.store().directory = (r.dir.path() / "missing").string();  // the file is not involved
    EXPECT_TRUE(r.store().writeVlanStore(std::vector<PortMask>{portSet({1, 2})}));
    EXPECT_EQ(r.vlanEepromEntries()[0], portSet({1, 2}));
    EXPECT_FALSE(std::filesystem::exists(VlanFileName));
}

// Every change of the VLAN EEPROM is read back: a byte it keeps, or a
// switch that stops answering after the store was read (a VLAN EEPROM that
// then passes the presence test as absent), fails the change, and the VLAN
// file is never written in its place.
TEST(VlanStoreWrite, AChangeThatDoesNotReadBackFails) {
    const std::vector<PortMask> entries = {portSet({1, 2}), portSet({3, 4})};
    const struct {
        const char* name;
        std::function<bool(VlanStore&)> change;
    } changes[] = {
        {"entries written", [&](VlanStore& s) { return s.writeVlanStore(entries); }},
        {"list cleared", [](VlanStore& s) { return s.clearVlanStore(); }},
        {"list replaced", [&](VlanStore& s) { return s.rewriteVlanStore(entries); }},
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
