// --backup and --restore on the in-process simulated switch: what they read
// and write on the bus, what they leave in the EEPROMs and the VLAN store,
// and what they say.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/BackupCommand.h"
#include "app/BackupFile.h"
#include "app/RestoreCommand.h"
#include "platform/Termination.h"
#include "rig/Rig.h"
#include "rig/WatchedRig.h"

namespace morvale::testing {
namespace {

using Eeproms = std::array<std::optional<Eeprom>, 4>;
constexpr unsigned VersionAt = 0x5D;

// A switch whose every chip has been configured away from the defaults
// (aging time, a flow control bit, a forwarding mask, one static MAC entry,
// the cable test's scratch byte), with two VLANs in the VLAN EEPROM or, for
// a switch without one, in the VLAN file.
SwitchSetup configuredSwitch(int ports, bool vlanEeprom) {
    SwitchSetup setup(ports);
    const SimState fresh = setup.state();
    setup.vlanEeprom(vlanEeprom).storedVlans({0x00000003, 0x00000FFC}).staticMacs({{2, 2, 0x55}});
    setup.setInEveryChip(0x02, 0x99).setInEveryChip(0xF8, 0x42);
    for (int chip = 0; chip < setup.chips(); ++chip)
        setup.set(chip, 0x22, static_cast<uint8_t>((*fresh.buses[static_cast<size_t>(chip)])[0x22] | 0x01))
            .set(chip, 0x33, static_cast<uint8_t>(0x0F + chip));
    return setup;
}

// Files of the test's directory: name and contents.
using Files = std::vector<std::pair<std::string, std::string>>;

// A rig that runs the two commands, reporting to its own streams. Each rig
// has a directory of its own, the current one while it is the newest:
// files a later rig needs (the backup, the VLAN file) are handed over.
struct CommandRig : Rig {
    explicit CommandRig(const SwitchSetup& setup) : Rig(setup) {}
    CommandRig(SimState state, const Files& files) : Rig(std::move(state)) {
        for (const auto& [name, contents] : files) writeFile(name, contents);
    }
    int backup(const std::string& path, bool force = false) {
        BackupCommand command(path, force, 0x378, std::nullopt, out, errors);
        return command.prepare() ? command.run(app) : -1;
    }
    int restore(const std::string& path, bool dryRun = false) {
        RestoreCommand command(path, dryRun, 0x378, out, errors);
        return command.prepare() ? command.run(app) : -1;
    }
    Eeproms eeproms() const { return sim.state().buses; }
    std::string file(const std::string& name) const { return fileContents(dir.path() / name); }
    // The byte writes on `bus` since tracing began.
    std::vector<BusOp> writes(int bus) const {
        std::vector<BusOp> ops;
        for (const BusOp& op : trace(bus).ops())
            if (op.write) ops.push_back(op);
        return ops;
    }
    std::ostringstream out;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The writes a run that changes nothing still makes: the cable test's
// pattern and the scratch byte put back, twice on a switch found by
// detection, and the VLAN EEPROM's presence test with its byte put back.
void expectOnlyTestWrites(const CommandRig& r, uint8_t scratch, std::optional<uint8_t> presenceByte) {
    const std::vector<BusOp> cableTest = {
        {true, 0xF8, 0x55}, {true, 0xF8, scratch}, {true, 0xF8, 0x55}, {true, 0xF8, scratch}};
    EXPECT_EQ(r.writes(0), cableTest);
    EXPECT_TRUE(r.writes(1).empty());
    EXPECT_TRUE(r.writes(2).empty());
    for (const BusOp& op : r.writes(3)) {
        EXPECT_EQ(op.address, 0xAA) << "the VLAN EEPROM's presence test";
        if (presenceByte) {
            EXPECT_TRUE(op.value == 0x55 || op.value == *presenceByte);
        }
    }
}

// Backup, Factory Reset through its screen, restore: every byte of every
// chip and the VLAN store is back; a second restore writes nothing.
TEST(BackupRestore, FactoryResetUndoneByteForByte) {
    for (int ports : {8, 16, 24}) {
        for (bool vlanEeprom : {true, false}) {
            SCOPED_TRACE(std::to_string(ports) + " ports, " + (vlanEeprom ? "VLAN EEPROM" : "VLAN file"));
            CommandRig configured(configuredSwitch(ports, vlanEeprom));
            ASSERT_EQ(configured.backup("switch.bak"), 0) << configured.errors.str();
            const Eeproms saved = configured.eeproms();
            const std::string backup = configured.file("switch.bak");
            const std::string savedVlanFile = configured.file(VlanFileName);

            CommandRig reset(configured.sim.state(), {{VlanFileName, savedVlanFile}});
            ASSERT_TRUE(reset.start());
            reset.console.pushKeys("\t\r");  // Yes
            reset.run(reset.screens().factoryReset);
            ASSERT_NE(reset.eeproms(), saved) << "the factory reset changed the switch";
            if (!vlanEeprom) {
                ASSERT_EQ(reset.file(VlanFileName), "");
            }

            CommandRig restored(reset.sim.state(), {{"switch.bak", backup}, {VlanFileName, reset.file(VlanFileName)}});
            ASSERT_EQ(restored.restore("switch.bak"), 0) << restored.errors.str();
            EXPECT_EQ(restored.eeproms(), saved);
            EXPECT_EQ(restored.file(VlanFileName), savedVlanFile);
            EXPECT_EQ(restored.errors.str(), "");
            const std::vector<std::string> said = lines(restored.out.str());
            ASSERT_EQ(said.size(), static_cast<size_t>(ports / 8 + 1)) << restored.out.str();
            for (const std::string& line : std::vector(said.begin(), said.end() - 1))
                EXPECT_TRUE(line.ends_with(" bytes written, verified")) << line;
            EXPECT_EQ(said.back(), (vlanEeprom ? "VLAN EEPROM" : "VLAN file morvale.dos") +
                                       std::string(": 2 entries stored, verified"));

            CommandRig again(restored.sim.state(),
                             {{"switch.bak", backup}, {VlanFileName, restored.file(VlanFileName)}});
            again.sim.setTracing(true);
            ASSERT_EQ(again.restore("switch.bak"), 0);
            EXPECT_EQ(again.out.str(), "nothing to write: the switch already holds the configuration in switch.bak\n");
            expectOnlyTestWrites(again, 0x42, vlanEeprom ? std::optional<uint8_t>(0) : std::nullopt);
            EXPECT_EQ(again.eeproms(), saved);
            EXPECT_EQ(again.file(VlanFileName), savedVlanFile);
            EXPECT_EQ(again.sim.state().resetLine, 1) << "the switch is released";
        }
    }
}

// The backup's file holds what the switch holds, and the register accesses
// of --backup are exactly those of the probe, the VLAN store's presence
// test and read, the read that shows the switch still answers, and the
// release pulse.
TEST(BackupRestore, BackupReadsNothingMoreThanStartUpDoes) {
    struct Access {
        bool write;
        uint16_t address;
        uint8_t value;
        bool operator==(const Access&) const = default;
    };
    // A paced simulated switch whose every register access is noted.
    struct Noted final : PortIo {
        explicit Noted(SimState state) : sim(std::move(state), clock), paced(sim, clock) {}
        uint8_t read(uint16_t address) override {
            const uint8_t value = paced.read(address);
            log.push_back({false, address, value});
            return value;
        }
        void write(uint16_t address, uint8_t value) override {
            log.push_back({true, address, value});
            paced.write(address, value);
            backupExistedAtLastWrite = std::filesystem::exists("switch.bak");
        }
        VirtualClock clock;
        SimSwitch sim;
        PacedPort paced;
        std::vector<Access> log;
        bool backupExistedAtLastWrite = false;
        MemoryConsole console;
        std::ostringstream out, errors;
    };
    TempDir dir;
    const SimState configured = configuredSwitch(24, true).state();
    Noted backedUp(configured), probed(configured);
    {
        Morvale app(backedUp, backedUp.clock, backedUp.console, backedUp.errors);
        BackupCommand backup("switch.bak", false, 0x378, std::nullopt, backedUp.out, backedUp.errors);
        ASSERT_TRUE(backup.prepare());
        ASSERT_EQ(backup.run(app), 0) << backedUp.errors.str();
    }
    {
        Morvale app(probed, probed.clock, probed.console, probed.errors);
        ASSERT_TRUE(app.probeLink(0x378));
        layout::VlanStoreEntries entries{};
        app.vlanStore.readVlanStore(entries);
        ASSERT_TRUE(app.link.stillAnswers());
        app.link.port.pulseSwitchReset();
    }
    EXPECT_EQ(backedUp.log.size(), probed.log.size());
    EXPECT_TRUE(backedUp.log == probed.log) << "the same register accesses in the same order";
    EXPECT_EQ(backedUp.sim.state().protocolViolations, 0u);
    EXPECT_FALSE(backedUp.backupExistedAtLastWrite) << "the switch is released before the file is written";

    BackupProblem problem;
    const std::optional<SwitchBackup> file = parseBackup(fileContents("switch.bak"), problem);
    ASSERT_TRUE(file) << problem.problem;
    const SimState held = probed.sim.state();
    EXPECT_EQ(file->modelCode, 3);
    for (size_t chip = 0; chip < 3; ++chip) EXPECT_EQ(file->banks[chip], *held.buses[chip]) << "chip " << chip;
    EXPECT_EQ(file->vlanPlace, layout::VlanStorePlace::VlanEeprom);
    EXPECT_EQ(file->vlans, (std::vector<PortMask>{0x00000003, 0x00000FFC}));
    EXPECT_EQ(backedUp.out.str(),
              "switch.bak: backup of a 24-port switch (model code 3, 3 chips) and its VLAN EEPROM (2 VLANs)\n");
}

// The access after which the first read of `address` on `bus` completed.
uint64_t readDoneAt(const WatchedRig& r, int bus, uint8_t address) {
    for (const WatchedRig::TimedOp& t : r.timedOps(bus))
        if (!t.op.write && t.op.address == address) return t.at;
    ADD_FAILURE() << "no such read on bus " << bus;
    return 0;
}

// Wherever the bus stops answering after the cable test, --backup writes no
// file and says why: never a backup of zeros, or of the VLAN file's VLANs
// for a switch whose VLANs are in its VLAN EEPROM.
TEST(BackupRestore, ASwitchThatStopsAnsweringIsNotBackedUp) {
    const std::string otherVlans = vlanFileLines({portSet({5, 6, 7})});
    WatchedRig clean(configuredSwitch(16, true));
    writeFile(VlanFileName, otherVlans);
    clean.sim.setTracing(true);
    {
        std::ostringstream out;
        BackupCommand backup("switch.bak", false, 0x378, std::nullopt, out, clean.errors);
        ASSERT_TRUE(backup.prepare());
        ASSERT_EQ(backup.run(clean.app), 0) << clean.errors.str();
    }
    const std::string probeLines =
        "Error : parallel port fail !\nthe switch stopped answering while its EEPROMs were read\n";
    const std::string vlanLine =
        "morvale: the switch stopped answering while its VLAN store was read; no backup written\n";
    const struct {
        const char* name;
        uint64_t strikeAfter;
        std::string err;
    } points[] = {
        {"in chip 0's load", readDoneAt(clean, 0, 0x10), probeLines},
        {"at the end of chip 1's load", readDoneAt(clean, 1, 0xF0), probeLines},
        {"before the VLAN EEPROM's presence test", readDoneAt(clean, 3, 0xAA) - 140, vlanLine},
        {"in the VLAN EEPROM's list", readDoneAt(clean, 3, 0x05), vlanLine},
    };
    for (bool cablePulled : {true, false}) {
        for (const auto& p : points) {
            SCOPED_TRACE(std::string(cablePulled ? "cable pulled " : "SDA held low ") + p.name);
            SwitchSetup setup = configuredSwitch(16, true);
            if (cablePulled)
                setup.cablePulledAfter(p.strikeAfter);
            else
                setup.sdaLowAfter(p.strikeAfter);
            CommandRig r(setup);
            writeFile(VlanFileName, otherVlans);
            EXPECT_EQ(r.backup("switch.bak"), 1);
            EXPECT_EQ(r.errors.str(), p.err);
            EXPECT_EQ(r.out.str(), "");
            EXPECT_EQ(namesIn(r.dir.path()), std::vector<std::string>{VlanFileName}) << "no backup file";
        }
    }
}

// A chip whose checksum does not verify holds a damaged EEPROM: its backup
// is refused, naming the chip, before the VLAN store is read.
TEST(BackupRestore, AChipWhoseChecksumFailsIsNotBackedUp) {
    SimState s = configuredSwitch(24, true).state();
    const uint8_t held = s.buses[2]->at(0x5E);
    (*s.buses[2])[0x5E] = static_cast<uint8_t>(held + 1);
    CommandRig r(s, {});
    r.sim.setTracing(true);
    EXPECT_EQ(r.backup("switch.bak"), 1);
    char line[128];
    std::snprintf(line, sizeof line,
                  "morvale: chip 2 (ports 17-24): its checksum does not verify (holds %02x, should be %02x); "
                  "no backup written\n",
                  held + 1, held);
    EXPECT_EQ(r.errors.str(), line);
    EXPECT_EQ(r.out.str(), "");
    EXPECT_FALSE(std::filesystem::exists("switch.bak"));
    EXPECT_TRUE(r.trace(3).ops().empty()) << "the VLAN store was not read";
    EXPECT_EQ(r.sim.state().resetLine, 1) << "released";
}

// A VLAN file that is there but cannot be read (here: made a directory
// while the probe runs, after the start-up check) is no empty store: the
// backup is refused, naming it.
TEST(BackupRestore, AVlanFileThatCannotBeReadIsNotBackedUp) {
    CommandRig r(configuredSwitch(8, false));
    uint64_t accesses = 0;
    r.port.afterAccess = [&](uint16_t) {
        if (++accesses != 1000) return;
        std::filesystem::remove(VlanFileName);
        std::filesystem::create_directory(VlanFileName);
    };
    EXPECT_EQ(r.backup("switch.bak"), 1);
    EXPECT_EQ(r.errors.str(), "morvale: morvale.dos: is a directory, not a regular file; no backup written\n");
    EXPECT_FALSE(std::filesystem::exists("switch.bak"));
}

// An existing file is kept unless --force; the check comes before the switch.
TEST(BackupRestore, AnExistingBackupIsReplacedOnlyWithForce) {
    CommandRig r(configuredSwitch(16, true));
    writeFile("switch.bak", "an older backup\n");
    EXPECT_EQ(r.backup("switch.bak"), -1);
    EXPECT_EQ(r.errors.str(), "morvale: switch.bak: already exists; --force replaces it\n");
    EXPECT_EQ(r.file("switch.bak"), "an older backup\n");
    EXPECT_EQ(r.sim.state().portReads + r.sim.state().portWrites, 0u) << "the switch was not touched";

    EXPECT_EQ(r.backup("switch.bak", true), 0);
    BackupProblem problem;
    EXPECT_TRUE(parseBackup(r.file("switch.bak"), problem)) << problem.problem;
    EXPECT_EQ(namesIn(r.dir.path()), (std::vector<std::string>{"switch.bak"})) << "no temporary file is left";
}

// A path --force could not mend is named for what it is, with or without
// --force, before the switch is touched.
TEST(BackupRestore, APlaceThatTakesNoBackupIsNamedAtOnce) {
    struct Case {
        const char* path;
        bool force;
        std::string message;
    };
    const Case cases[] = {
        {"folder", false, "morvale: folder: is a directory, not a regular file\n"},
        {"folder", true, "morvale: folder: is a directory, not a regular file\n"},
        {"to-folder", false, "morvale: to-folder: links to a directory, not to a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.force ? " --force" : ""));
        CommandRig r(configuredSwitch(8, false));
        std::filesystem::create_directory("folder");
        std::filesystem::create_directory_symlink("folder", "to-folder");
        EXPECT_EQ(r.backup(c.path, c.force), -1);
        EXPECT_EQ(r.errors.str(), c.message);
        EXPECT_EQ(r.sim.state().portReads + r.sim.state().portWrites, 0u) << "the switch was not touched";
        EXPECT_TRUE(std::filesystem::is_empty("folder"));
    }
}

// The switch keeps its own version bytes; the checksums are renewed over
// the result.
TEST(BackupRestore, TheSwitchKeepsItsVersionBytes) {
    CommandRig source(configuredSwitch(16, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    CommandRig r(SwitchSetup(16).set(1, VersionAt, 0xA3).state(), {{"switch.bak", source.file("switch.bak")}});
    ASSERT_EQ(r.restore("switch.bak"), 0) << r.errors.str();
    const Eeproms now = r.eeproms();
    for (size_t chip = 0; chip < 2; ++chip) {
        Eeprom expected = *source.eeproms()[chip];
        expected[VersionAt] = chip == 1 ? 0xA3 : 0xA1;
        renewChecksum(expected);
        EXPECT_EQ(*now[chip], expected) << "chip " << chip;
    }
    EXPECT_EQ(lines(r.out.str()).front(), "chip 1 (ports 9-16): keeps its version byte a3 (the backup's is a1)");
}

// A chip that does not take its bytes is named, the others are restored,
// and the exit status is 1; the chip's checksum still fits what it holds.
TEST(BackupRestore, AWriteProtectedChipIsReportedByName) {
    CommandRig source(configuredSwitch(24, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    CommandRig r(SwitchSetup(24).writeProtect({1, 0x30, 0x4F}).state(), {{"switch.bak", source.file("switch.bak")}});
    EXPECT_EQ(r.restore("switch.bak"), 1);
    const Eeproms now = r.eeproms();
    EXPECT_EQ(*now[0], *source.eeproms()[0]);
    EXPECT_EQ(*now[2], *source.eeproms()[2]);
    EXPECT_NE(*now[1], *source.eeproms()[1]);
    EXPECT_EQ(sumWithChecksum(*now[1]), 0) << "chip 1 still accepts its EEPROM";
    const std::vector<std::string> said = lines(r.out.str());
    ASSERT_EQ(said.size(), 4u) << r.out.str();
    EXPECT_EQ(said[1].substr(0, 20), "chip 1 (ports 9-16):");
    EXPECT_NE(said[1].find("NOT verified"), std::string::npos) << said[1];
    EXPECT_NE(said[1].find("the first at 33"), std::string::npos) << said[1];
    EXPECT_TRUE(said[0].ends_with("verified") && said[0].find("NOT") == std::string::npos) << said[0];
    EXPECT_EQ(r.errors.str(),
              "morvale: restore from switch.bak incomplete: chip 1 (ports 9-16) does not read back as restored"
              " (write-protected or failing EEPROM?)\n");
    EXPECT_EQ(r.sim.state().resetLine, 1) << "released all the same";
}

// --dry-run lists every byte that would change, the checksum included, and
// the VLAN entries, and writes nothing but the probe's test bytes.
TEST(BackupRestore, DryRunListsTheChangesAndWritesNothing) {
    CommandRig source(configuredSwitch(8, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    SimState target = source.sim.state();
    Eeprom& chip0 = *target.buses[0];
    chip0[0x02] = 0xFF;
    chip0[0xF0] = 0x12;
    renewChecksum(chip0);
    (*target.buses[chipmap::VlanBus])[4] = (*target.buses[chipmap::VlanBus])[5] = 0;  // the second VLAN gone

    CommandRig r(target, {{"switch.bak", source.file("switch.bak")}});
    r.sim.setTracing(true);
    ASSERT_EQ(r.restore("switch.bak", true), 0) << r.errors.str();
    EXPECT_EQ(r.eeproms(), target.buses);
    expectOnlyTestWrites(r, 0x42, 0);
    char checksum[64];
    std::snprintf(checksum, sizeof checksum, "chip 0 byte 5e: %02x -> %02x (checksum)", chip0[0x5E],
                  (*source.eeproms()[0])[0x5E]);
    EXPECT_EQ(r.out.str(), std::string("chip 0 (ports 1-8): 3 bytes would change\n"
                                       "chip 0 byte 02: ff -> 99\n") +
                               checksum +
                               "\n"
                               "chip 0 byte f0: 12 -> 00\n"
                               "VLAN EEPROM: 2 entries would be stored (it holds 1)\n"
                               "vlan 2: none -> 00111111111100000000000000000000\n"
                               "dry run: nothing written\n");
}

// A backup of another model is refused after the probe, before any write.
TEST(BackupRestore, AnotherModelIsRefusedBeforeAnyWrite) {
    CommandRig source(configuredSwitch(24, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    for (int ports : {8, 16}) {
        CommandRig r(SwitchSetup(ports).state(), {{"switch.bak", source.file("switch.bak")}});
        r.sim.setTracing(true);
        EXPECT_EQ(r.restore("switch.bak"), 1);
        EXPECT_EQ(r.eeproms(), SwitchSetup(ports).state().buses);
        EXPECT_EQ(r.writes(0).size(), 4u) << "the cable test's writes only";
        EXPECT_TRUE(r.writes(3).empty());
        EXPECT_EQ(r.out.str(), "");
        EXPECT_EQ(r.errors.str(),
                  "morvale: switch.bak: the backup of a 24-port switch (model code 3, 3 chips) does not fit this " +
                      std::string(ports == 8 ? "8-port switch (model code 0, 1 chip)"
                                             : "16-port switch (model code 2, 2 chips)") +
                      "; nothing written\n");
        EXPECT_EQ(r.sim.state().resetLine, 1);
    }
}

// A damaged or missing backup is refused before the switch is touched, with
// one line naming the file, and the line at fault where there is one.
TEST(BackupRestore, ADamagedBackupIsRefusedBeforeTheSwitch) {
    CommandRig source(configuredSwitch(16, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    std::string damaged = source.file("switch.bak");
    damaged.replace(damaged.find("\n30: ") + 5, 2, "ee");

    struct Case {
        const char* path;
        std::string message;
    };
    const Case cases[] = {
        {"damaged.bak", "damaged.bak:43: checksum crc32"},
        {"missing.bak", "missing.bak: cannot open: No such file or directory"},
        {"folder.bak", "folder.bak: is a directory, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CommandRig r(SwitchSetup(16).state(), {{"damaged.bak", damaged}});
        std::filesystem::create_directory("folder.bak");
        EXPECT_EQ(r.restore(c.path), -1);
        const std::string said = r.errors.str();
        EXPECT_TRUE(said.starts_with("morvale: " + c.message)) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(r.sim.state().portReads + r.sim.state().portWrites, 0u);
    }
}

TEST(BackupRestore, VlansForTheStoreTheSwitchHas) {
    using List = std::vector<PortMask>;
    struct Case {
        const char* name;
        layout::VlanStorePlace place;
        List saved;
        int ports;
        std::optional<List> stored;
    };
    const List seventeen(17, 0x3);
    List blanksThenSeventeen(7, 0);
    blanksThenSeventeen.insert(blanksThenSeventeen.end(), seventeen.begin(), seventeen.end());
    const Case cases[] = {
        {"the file takes any list", layout::VlanStorePlace::VlanFile, {0, 5, 0, 9}, 8, List{0, 5, 0, 9}},
        {"the file takes 32", layout::VlanStorePlace::VlanFile, List(32, 1), 24, List(32, 1)},
        {"the EEPROM takes a list it can hold as it is", layout::VlanStorePlace::VlanEeprom, List(16, 7), 8,
         List(16, 7)},
        {"an empty entry: the VLANs a load counts", layout::VlanStorePlace::VlanEeprom, {5, 0, 9}, 8, List{5, 9}},
        {"an entry beyond the ports after an empty one is not counted",
         layout::VlanStorePlace::VlanEeprom,
         {0, 0, 0, 0, 0, 0, 0, 0, 4},
         8,
         List{}},
        {"seventeen do not fit", layout::VlanStorePlace::VlanEeprom, seventeen, 24, std::nullopt},
        {"seventeen counted of twenty-four do not fit", layout::VlanStorePlace::VlanEeprom, blanksThenSeventeen, 24,
         std::nullopt},
        {"but sixteen of them do", layout::VlanStorePlace::VlanEeprom, blanksThenSeventeen, 23, List(16, 0x3)},
    };
    for (const Case& c : cases) EXPECT_EQ(vlansFor(c.place, c.saved, c.ports), c.stored) << c.name;
}

// A backup whose list ends with empty entries (a hand-edited or foreign
// one; --backup never writes them) onto a switch with the VLAN file: the
// file takes the entries as they are and reads back as the same VLANs, so
// the restore is verified; a second restore finds nothing to change.
TEST(BackupRestore, EmptyEntriesAtTheEndOfTheListReadBackAsRestored) {
    CommandRig source(configuredSwitch(8, false));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    BackupProblem problem;
    std::optional<SwitchBackup> backup = parseBackup(source.file("switch.bak"), problem);
    ASSERT_TRUE(backup) << problem.problem;
    backup->vlans = {0x0000000C, 0, 0x000000F0};
    backup->vlans.resize(32, 0);
    const std::string edited = formatBackup(*backup);

    CommandRig r(SwitchSetup(8).vlanEeprom(false).state(), {{"edited.bak", edited}});
    EXPECT_EQ(r.restore("edited.bak"), 0) << r.errors.str();
    EXPECT_EQ(r.errors.str(), "");
    EXPECT_NE(r.out.str().find("stored, verified"), std::string::npos) << r.out.str();
    std::string lines = vlanFileLines({portSet({3, 4}), 0, portRange(5, 8)});
    for (int v = 3; v < 32; ++v) lines += vlanFileLine(0);
    EXPECT_EQ(r.file(VlanFileName), lines) << "the entries as they are, the empty ones in their places\n"
                                           << r.out.str();

    r.out.str("");
    EXPECT_EQ(r.restore("edited.bak"), 0) << r.errors.str();
    EXPECT_EQ(r.out.str(), "nothing to write: the switch already holds the configuration in edited.bak\n");
}

// Where the restore of `backup` onto a factory-fresh 16-port switch runs,
// in the switch's register accesses: from the end of the probe to the end.
std::pair<uint64_t, uint64_t> restoreSpan(const std::string& backup) {
    CommandRig probe(SwitchSetup(16));
    EXPECT_TRUE(probe.app.probeLink(0x378));
    const SimState probed = probe.sim.state();
    CommandRig whole(SwitchSetup(16).state(), {{"switch.bak", backup}});
    EXPECT_EQ(whole.restore("switch.bak"), 0);
    const SimState restored = whole.sim.state();
    return {probed.portReads + probed.portWrites, restored.portReads + restored.portWrites};
}

// Struck by a termination signal anywhere in its writes, the restore still
// completes them all, then the program leaves with the signal's status and
// shows no outcome.
TEST(BackupRestore, ASignalWaitsForTheWholeRestore) {
    CommandRig source(configuredSwitch(16, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    const std::string backup = source.file("switch.bak");
    const auto [before, total] = restoreSpan(backup);
    constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction saved[4]{};
    for (size_t i = 0; i < 4; ++i) sigaction(Handled[i], nullptr, &saved[i]);
    TerminationSignals::install();
    for (int k = 1; k <= 5; ++k) {
        const uint64_t at = before + (total - before) * static_cast<uint64_t>(k) / 6;
        SCOPED_TRACE("SIGTERM at access " + std::to_string(at) + " of " + std::to_string(total));
        CommandRig r(SwitchSetup(16).state(), {{"switch.bak", backup}});
        uint64_t accesses = 0;
        r.port.afterAccess = [&](uint16_t) {
            if (++accesses == at) std::raise(SIGTERM);
        };
        try {
            r.restore("switch.bak");
            ADD_FAILURE() << "the restore ended normally";
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, 128 + SIGTERM);
        }
        TerminationSignals::clear();
        EXPECT_EQ(r.out.str(), "");
        const Eeproms now = r.eeproms();
        EXPECT_TRUE(now == source.eeproms() || now == SwitchSetup(16).state().buses)
            << "the restore ran wholly or not at all";
    }
    for (size_t i = 0; i < 4; ++i) sigaction(Handled[i], &saved[i], nullptr);
}

// A restore that only changes the VLANs, struck before its plan reads the
// VLAN store: a VLAN EEPROM that stopped answering passes for none, so the
// plan would go to the VLAN file and read back as restored there. Nothing is
// written, and the status says why.
TEST(BackupRestore, AStoreThatStopsAnsweringBeforeThePlanIsNotRestored) {
    CommandRig source(configuredSwitch(16, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    const std::string backup = source.file("switch.bak");
    SimState target = source.sim.state();
    for (unsigned a = 0; a < 8; ++a) (*target.buses[chipmap::VlanBus])[a] = 0;  // no VLAN stored
    target.portReads = target.portWrites = 0;  // the faults count from here
    uint64_t presenceTestAt = 0;
    {
        WatchedRig clean(SwitchSetup(16));  // the same probe and VLAN store traffic up to the plan
        writeFile("switch.bak", backup);
        clean.sim.setTracing(true);
        std::ostringstream out;
        RestoreCommand restore("switch.bak", false, 0x378, out, clean.errors);
        ASSERT_TRUE(restore.prepare());
        ASSERT_EQ(restore.run(clean.app), 0) << clean.errors.str();
        presenceTestAt = readDoneAt(clean, chipmap::VlanBus, 0xAA);
    }
    for (bool cablePulled : {true, false}) {
        SCOPED_TRACE(cablePulled ? "cable pulled" : "SDA held low");
        SimState struck = target;
        (cablePulled ? struck.cablePulledAfter : struck.sdaLowAfter) = presenceTestAt - 40;
        CommandRig r(struck, {{"switch.bak", backup}});
        EXPECT_EQ(r.restore("switch.bak"), 1);
        EXPECT_EQ(r.out.str(), "");
        EXPECT_EQ(r.errors.str(),
                  "morvale: the switch stopped answering while its VLAN store was read; nothing written\n");
        EXPECT_FALSE(std::filesystem::exists(VlanFileName));
    }
}

// Wherever the cable dies during a restore, a chip is called verified only
// when it holds what it was to hold, and success only when all do.
TEST(BackupRestore, ADeadBusNeverPassesAsRestored) {
    CommandRig source(configuredSwitch(16, true));
    ASSERT_EQ(source.backup("switch.bak"), 0);
    const std::string backup = source.file("switch.bak");
    const auto [before, total] = restoreSpan(backup);
    for (bool cablePulled : {true, false}) {
        for (int k = 0; k <= 12; ++k) {
            const uint64_t at = before + (total - before) * static_cast<uint64_t>(k) / 12;
            SCOPED_TRACE(std::string(cablePulled ? "cable pulled" : "SDA held low") + " after access " +
                         std::to_string(at) + " of " + std::to_string(total));
            SwitchSetup setup(16);
            if (cablePulled)
                setup.cablePulledAfter(at);
            else
                setup.sdaLowAfter(at);
            CommandRig r(setup.state(), {{"switch.bak", backup}});
            const int status = r.restore("switch.bak");
            const Eeproms now = r.eeproms();
            const std::vector<std::string> said = lines(r.out.str());
            for (size_t chip = 0; chip < 2 && chip < said.size(); ++chip)
                if (said[chip].ends_with(", verified")) {
                    EXPECT_EQ(*now[chip], *source.eeproms()[chip]) << said[chip];
                }
            if (status == 0) {
                EXPECT_EQ(now, source.eeproms());
            } else {
                EXPECT_EQ(status, 1);
                EXPECT_NE(r.errors.str(), "");
            }
        }
    }
}

}  // namespace
}  // namespace morvale::testing
