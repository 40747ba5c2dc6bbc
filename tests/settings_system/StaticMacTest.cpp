// Static MAC Address: the table shown from bank 0, packed, validated and
// written to every chip.
#include <cstdio>

#include "rig/Rig.h"

namespace morvale::testing {
namespace {

constexpr int ApplyItem = 40, ExitItem = 41;

// A row as typed: the two port places and the 17 address places.
struct TypedRow {
    int entry;
    std::string port;
    std::string mac;
};

// An entry as the EEPROM should hold it.
struct StoredEntry {
    uint8_t port;         // 0-based
    uint8_t destination;  // the port, or 32 + trunk group
    std::array<uint8_t, 6> mac;
};

// Where entry e stands on the screen.
int entryRow(int e) { return 8 + e / 2; }
int portCol(int e) { return e % 2 == 0 ? 10 : 50; }
int macCol(int e) { return e % 2 == 0 ? 20 : 60; }

std::string portShown(Rig& s, int e) { return s.console.textAt(entryRow(e), portCol(e), 4); }
std::string macShown(Rig& s, int e) { return s.console.textAt(entryRow(e), macCol(e), 19); }

std::string macText(const std::array<uint8_t, 6>& mac) {
    char text[20];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

const std::string NoPort = "[  ]";
const std::string NoMac = "[  :  :  :  :  :  ]";

// Shows the screen and selects APPLY (Up from the first row to EXIT, then
// back one), then puts `rows` into the fields (every other field blank), as a
// user would leave them.
void enterRows(Rig& s, const std::vector<TypedRow>& rows) {
    if (s.screens().staticMac.currentItem != 0) {  // leave an earlier visit first
        s.console.pushKeys(Esc);
        s.run(s.screens().staticMac);
    }
    s.console.pushKeys(keys({Up, Backspace}));
    s.run(s.screens().staticMac);
    Screen& screen = s.screens().staticMac;
    ASSERT_EQ(screen.currentItem, ApplyItem);
    for (int e = 0; e < 20; ++e) {
        screen.items[2 * e].value.text = NoPort;
        screen.items[2 * e + 1].value.text = NoMac;
    }
    for (const TypedRow& r : rows) {
        screen.items[2 * r.entry].value.text = "[" + r.port + "]";
        screen.items[2 * r.entry + 1].value.text = "[" + r.mac + "]";
    }
}

void apply(Rig& s) { s.app.staticMac.applyStaticMac(s.screens().staticMac, nullptr); }

// Every chip holds `stored` as its table, with its end marker and a valid checksum.
void expectTable(Rig& s, const std::vector<StoredEntry>& stored) {
    const uint8_t marker = static_cast<uint8_t>(0x5F + 8 * stored.size());
    for (int chip = 0; chip < s.chips(); ++chip) {
        SCOPED_TRACE("chip " + std::to_string(chip));
        const auto eeprom = s.chip(chip);
        EXPECT_EQ(eeprom[0x5F], marker);
        for (size_t i = 0; i < stored.size(); ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            const unsigned at = 0x60 + 8 * unsigned(i);
            EXPECT_EQ(eeprom[at], stored[i].port);
            EXPECT_EQ(eeprom[at + 1], stored[i].destination);
            for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(eeprom[at + 2 + k], stored[i].mac[k]) << "octet " << k;
        }
        EXPECT_EQ(sumWithChecksum(eeprom), 0);
    }
    const Bank& bank = s.app.link.bank(0);
    const auto chip0 = s.chip(0);
    for (unsigned a = 0x5F; a <= 0xFF; ++a) EXPECT_EQ(bank[a], chip0[a]) << "bank 0 offset " << a;
}

// The next visit shows `stored` packed from the top and empty rows after it.
void expectShownAfterRefresh(Rig& s, const std::vector<StoredEntry>& stored) {
    s.run(s.screens().staticMac);
    for (int e = 0; e < 20; ++e) {
        SCOPED_TRACE("row " + std::to_string(e));
        if (e < static_cast<int>(stored.size())) {
            char port[8];
            std::snprintf(port, sizeof port, "[%2d]", stored[size_t(e)].port + 1);
            EXPECT_EQ(portShown(s, e), port);
            EXPECT_EQ(macShown(s, e), "[" + macText(stored[size_t(e)].mac) + "]");
        } else {
            EXPECT_EQ(portShown(s, e), NoPort);
            EXPECT_EQ(macShown(s, e), NoMac);
        }
    }
}

std::array<uint8_t, 6> macOf(uint8_t last, uint8_t first = 0x00) { return {first, 0x11, 0x22, 0x33, 0x44, last}; }
std::string macTyped(uint8_t last, uint8_t first = 0x00) { return macText(macOf(last, first)); }

TEST(StaticMacApply, PacksValidRowsIntoEveryChip) {
    struct Case {
        const char* name;
        int ports;
        std::vector<int> trunks;  // trunk groups, 0-based
        std::vector<TypedRow> rows;
        std::vector<StoredEntry> stored;
        bool warning;
    };
    std::vector<TypedRow> twenty;
    std::vector<StoredEntry> twentyStored;
    for (int e = 0; e < 20; ++e) {
        char port[4];
        std::snprintf(port, sizeof port, "%2d", e + 3);
        twenty.push_back({e, port, macTyped(uint8_t(e), 0x02)});
        twentyStored.push_back({uint8_t(e + 2), uint8_t(e + 2), macOf(uint8_t(e), 0x02)});
    }
    const std::vector<Case> cases = {
        {"no rows: end marker 0x5F", 24, {}, {}, {}, false},
        {"twenty rows: end marker 0xFF", 24, {}, twenty, twentyStored, false},
        {"port 5 in the trunk of ports 5 to 8", 24, {1},
         {{0, " 5", macTyped(0x55)}, {1, " 9", macTyped(0x66)}},
         {{4, 0x21, macOf(0x55)}, {8, 8, macOf(0x66)}}, false},
        {"port 16 in the trunk of ports 13 to 16 on chip 1", 16, {3},
         {{3, "16", macTyped(0x01)}}, {{15, 35, macOf(0x01)}}, false},
        {"port 25 on a 24-port unit is dropped quietly", 24, {},
         {{0, "25", macTyped(0xA0)}, {1, " 3", macTyped(0xB0)}}, {{2, 2, macOf(0xB0)}}, false},
        {"port 9 on an 8-port unit is dropped, 8 kept", 8, {},
         {{0, " 9", macTyped(0xA0)}, {1, " 8", macTyped(0xB0)}}, {{7, 7, macOf(0xB0)}}, false},
        {"a port typed as 3 and a blank", 24, {}, {{0, "3 ", macTyped(0x01)}}, {{2, 2, macOf(0x01)}}, false},
        {"an address without a port is dropped quietly", 24, {},
         {{0, "  ", macTyped(0xA0)}, {1, "12", macTyped(0xB0)}}, {{11, 11, macOf(0xB0)}}, false},
        {"a blank octet drops the row with the warning", 24, {},
         {{0, " 3", "00:11:  :33:44:55"}, {5, " 7", macTyped(0xB0)}}, {{6, 6, macOf(0xB0)}}, true},
        {"a blank last octet", 24, {}, {{2, " 3", "00:11:22:33:44:  "}}, {}, true},
        {"rows 1 and 4 share an address: row 4's stays", 24, {},
         {{1, " 1", macTyped(0xAA)}, {2, " 2", macTyped(0xBB)}, {4, " 4", macTyped(0xAA)}},
         {{1, 1, macOf(0xBB)}, {3, 3, macOf(0xAA)}}, false},
        {"one address typed in three ways: the last row's stays", 24, {},
         {{0, " 3", "a :11:22:33:44:55"}, {1, " 4", " a:11:22:33:44:55"}, {2, " 5", "0a:11:22:33:44:55"}},
         {{4, 4, {0x0A, 0x11, 0x22, 0x33, 0x44, 0x55}}}, false},
        {"a single digit and a blank is that digit", 24, {},
         {{0, " 3", "a :11:22:33:44:5 "}}, {{2, 2, {0x0A, 0x11, 0x22, 0x33, 0x44, 0x05}}}, false},
        {"letters in either case", 24, {}, {{0, " 1", "AB:cd:Ef:00:09:f0"}},
         {{0, 0, {0xAB, 0xCD, 0xEF, 0x00, 0x09, 0xF0}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(SwitchSetup(c.ports).trunks(c.trunks));
        ASSERT_TRUE(s.start());
        enterRows(s, c.rows);
        const uint64_t before = s.clock.nowMs();
        apply(s);
        const uint64_t passed = s.clock.nowMs() - before;

        expectTable(s, c.stored);
        if (c.warning) {
            EXPECT_EQ(s.statuses(),
                      (std::vector<std::string>{"Applying.......", "Invalid data will be filter !!", "OK !"}));
            EXPECT_GT(passed, 3000u);
            EXPECT_LE(passed, 5200u);
        } else {
            EXPECT_EQ(s.statuses(), (std::vector<std::string>{"Applying.......", "OK !"}));
            EXPECT_GT(passed, 1000u);
            EXPECT_LE(passed, 2100u);
        }
        EXPECT_FALSE(s.app.engine.statusShown());
        expectShownAfterRefresh(s, c.stored);
    }
}

// The packing is visible at once: rows move up in the texts typed.
TEST(StaticMacApply, PackedRowsAreRedrawnAtOnce) {
    Rig s(SwitchSetup(24));
    ASSERT_TRUE(s.start());
    enterRows(s, {{1, " 1", macTyped(0xAA)}, {2, "25", macTyped(0xCC)}, {3, " 2", "b :11:22:33:44:55"},
                  {4, " 4", macTyped(0xAA)}});
    apply(s);
    EXPECT_EQ(portShown(s, 0), "[ 2]");
    EXPECT_EQ(macShown(s, 0), "[b :11:22:33:44:55]");
    EXPECT_EQ(portShown(s, 1), "[ 4]");
    EXPECT_EQ(macShown(s, 1), "[" + macTyped(0xAA) + "]");
    for (int e = 2; e < 20; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(portShown(s, e), NoPort);
        EXPECT_EQ(macShown(s, e), NoMac);
        EXPECT_EQ(s.console.cell(entryRow(e), portCol(e)).bg, 0);
    }
    EXPECT_TRUE(highlighted(s.console, 24, 50));  // APPLY stays selected
    EXPECT_EQ(s.screens().staticMac.currentItem, ApplyItem);
}

// A shorter table after a longer one: the marker ends it, the rows after it
// are empty on the next visit.
TEST(StaticMacApply, TwoEntriesAfterFive) {
    Rig s(SwitchSetup(24));
    ASSERT_TRUE(s.start());
    std::vector<TypedRow> five;
    for (int e = 0; e < 5; ++e) five.push_back({e, " " + std::to_string(e + 1), macTyped(uint8_t(0x10 + e))});
    enterRows(s, five);
    apply(s);
    ASSERT_EQ(s.chip(0)[0x5F], 0x5F + 8 * 5);

    enterRows(s, {{3, " 7", macTyped(0x70)}, {4, " 8", macTyped(0x80)}});
    apply(s);
    expectTable(s, {{6, 6, macOf(0x70)}, {7, 7, macOf(0x80)}});
    expectShownAfterRefresh(s, {{6, 6, macOf(0x70)}, {7, 7, macOf(0x80)}});
}

// Rows dropped for their port number still leave it in the slot they were
// read into; slots past the count are written from what the table holds, the
// port taken as its low five bits and counted from 0 when the unit has it.
TEST(StaticMacApply, SlotsPastTheCountKeepTheirPortsInRange) {
    const std::vector<int> trunks = {0, 5};
    struct Case {
        const char* name;
        int ports;
        std::vector<int> trunks;  // trunk groups, 0-based
        std::vector<std::vector<TypedRow>> applies;  // one APPLY each, in turn
        std::vector<StoredEntry> slots;              // all 20 slots after the last
        int count;
    };
    const StoredEntry zero{0, 32, {}};  // an untouched slot: port 0, ports 1 to 4 trunked
    const std::vector<TypedRow> five = {{0, " 1", macTyped(0x0A)}, {1, " 6", macTyped(0x0B)}, {2, "11", macTyped(0x0C)},
                                   {3, "16", macTyped(0x0D)}, {4, "21", macTyped(0x0E)}, {5, "33", macTyped(0x0F)}};
    std::vector<StoredEntry> afterFive = {{0, 32, macOf(0x0A)}, {5, 5, macOf(0x0B)},   {10, 10, macOf(0x0C)},
                                     {15, 15, macOf(0x0D)}, {20, 37, macOf(0x0E)}, {0, 32, {}}};
    afterFive.resize(20, zero);
    std::vector<StoredEntry> afterTwo = afterFive;
    afterTwo[0] = {1, 32, macOf(0x1A)};
    afterTwo[1] = {2, 32, macOf(0x0B)};  // 99 is 3 in five bits: index 2; the address of the earlier entry
    std::vector<StoredEntry> eightPorts = {{7, 7, macOf(0x01)}, {7, 7, {}}};  // 40 is 8 in five bits: index 7
    eightPorts.resize(20, StoredEntry{0, 0, {}});
    const std::vector<Case> cases = {
        {"a dropped 33 after five entries", 24, trunks, {five}, afterFive, 5},
        {"then 2 kept, 40 and 99 dropped", 24, trunks,
         {five, {{0, " 2", macTyped(0x1A)}, {1, "40", macTyped(0x1B)}, {2, "99", macTyped(0x1C)}}}, afterTwo, 1},
        {"a dropped 40 on an 8-port unit", 8, {}, {{{0, " 8", macTyped(0x01)}, {1, "40", macTyped(0x02)}}},
         eightPorts, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig s(SwitchSetup(c.ports).trunks(c.trunks));
        ASSERT_TRUE(s.start());
        for (const std::vector<TypedRow>& rows : c.applies) {
            enterRows(s, rows);
            apply(s);
        }
        EXPECT_EQ(s.statuses().back(), "OK !");
        for (int chip = 0; chip < s.chips(); ++chip) {
            SCOPED_TRACE("chip " + std::to_string(chip));
            const auto eeprom = s.chip(chip);
            EXPECT_EQ(eeprom[0x5F], 0x5F + 8 * c.count);
            for (int e = 0; e < 20; ++e) {
                SCOPED_TRACE("slot " + std::to_string(e));
                const unsigned at = 0x60 + 8 * unsigned(e);
                const StoredEntry& want = c.slots[size_t(e)];
                EXPECT_EQ(eeprom[at], want.port);
                EXPECT_EQ(eeprom[at + 1], want.destination);
                for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(eeprom[at + 2 + k], want.mac[k]) << "octet " << k;
            }
        }
    }
}

// Typed through the engine: a port, an address whose first octet is "a" and
// a blank (Right passes the blank and the separator), then Up to EXIT,
// Backspace to APPLY and Enter.
TEST(StaticMacApply, TypedRowIsStoredAndShownAgain) {
    Rig s(SwitchSetup(16));
    ASSERT_TRUE(s.start());
    s.console.pushKeys(keys({"3", Enter, "a", Right, "1122334455", Enter, Up, Backspace, Enter, Esc}));
    s.run(s.screens().staticMac);
    EXPECT_EQ(s.statuses(), (std::vector<std::string>{"Applying.......", "OK !"}));
    expectTable(s, {{2, 2, {0x0A, 0x11, 0x22, 0x33, 0x44, 0x55}}});
    s.run(s.screens().staticMac);
    EXPECT_EQ(portShown(s, 0), "[ 3]");
    EXPECT_EQ(macShown(s, 0), "[0a:11:22:33:44:55]");
}

// Write-protected bytes: the failure is reported, ConfigImage keeps the new table.
TEST(StaticMacApply, ProtectedBytesFail) {
    struct Case {
        const char* name;
        WriteProtect protect;
        bool badChecksum;  // the protected chip's checksum is wrong already
        int rows;
    };
    const std::vector<Case> cases = {
        {"first entry of chip 1", {1, 0x60, 0x67}, false, 1},
        {"last entries of the last chip", {2, 0xF0, 0xFF}, false, 20},
        {"end marker of the last chip", {2, 0x5F, 0x5F}, false, 1},
        {"end marker of chip 0", {0, 0x5F, 0x5F}, false, 1},
        {"a checksum that cannot be renewed", {1, 0x5E, 0x5E}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState state = SwitchSetup(24).writeProtect(c.protect).state();
        if (c.badChecksum) (*state.buses[c.protect.bus])[0x5E] ^= 0x5A;
        Rig s(std::move(state));
        ASSERT_TRUE(s.start());
        std::vector<TypedRow> rows;
        for (int e = 0; e < c.rows; ++e) rows.push_back({e, " 9", macTyped(uint8_t(e + 1), 0x0C)});
        enterRows(s, rows);
        const uint64_t before = s.clock.nowMs();
        apply(s);
        const uint64_t passed = s.clock.nowMs() - before;

        EXPECT_EQ(s.statuses(), (std::vector<std::string>{"Applying.......", "Apply data fail !"}));
        EXPECT_GT(passed, 1000u);
        EXPECT_LE(passed, 2100u);
        const Bank& bank = s.app.link.bank(0);
        EXPECT_EQ(bank[0x5F], 0x5F + 8 * c.rows);
        EXPECT_EQ(bank[0x60], 8);
        EXPECT_EQ(bank[0x67], 1);
        // An unprotected chip holds the new table.
        const auto other = s.chip(c.protect.bus == 0 ? 1 : 0);
        EXPECT_EQ(other[0x5F], 0x5F + 8 * c.rows);
        EXPECT_EQ(other[0x67], 1);
    }
}

// Up and Down move by rows; Down in the last row reaches APPLY, Up in the
// first row EXIT.
TEST(StaticMacMove, UpAndDownMoveByRows) {
    struct Case {
        int from;
        std::string key;
        int to;
        int row, col;  // where the selection is shown
    };
    const std::vector<Case> cases = {
        {0, Down, 4, 9, 10},      {1, Down, 5, 9, 20},      {3, Down, 7, 9, 60},
        {33, Down, 37, 17, 20},   {36, Down, ApplyItem, 24, 50}, {37, Down, ApplyItem, 24, 50},
        {39, Down, ApplyItem, 24, 50}, {4, Up, 0, 8, 10},   {7, Up, 3, 8, 60},
        {38, Up, 34, 16, 50},     {0, Up, ExitItem, 24, 60}, {2, Up, ExitItem, 24, 60},
        {3, Up, ExitItem, 24, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from item " + std::to_string(c.from) + (c.key == Up ? " Up" : " Down"));
        Rig s(SwitchSetup(24));
        ASSERT_TRUE(s.start());
        s.console.pushKeys(repeat('\t', c.from) + c.key);
        s.run(s.screens().staticMac);
        EXPECT_EQ(s.screens().staticMac.currentItem, c.to);
        EXPECT_TRUE(highlighted(s.console, c.row, c.col));
        // The field left is drawn in normal colours again.
        const ScreenItem& left = s.screens().staticMac.items[size_t(c.from)];
        EXPECT_FALSE(highlighted(s.console, left.value.row, left.value.col));
    }
}

// Up and Down that end an entry move by rows too, after storing it.
TEST(StaticMacMove, EntryEndedByArrowMovesByRow) {
    Rig s(SwitchSetup(24));
    ASSERT_TRUE(s.start());
    s.console.pushKeys(keys({Tab, Tab, "5", Down, "7", Up}));
    s.run(s.screens().staticMac);
    const Screen& screen = s.screens().staticMac;
    EXPECT_EQ(screen.items[2].value.text, "[5 ]");
    EXPECT_EQ(screen.items[6].value.text, "[7 ]");
    EXPECT_EQ(screen.currentItem, 2);
}

}  // namespace
}  // namespace morvale::testing
