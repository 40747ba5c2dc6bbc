// Both encodings of the VLAN store, each written and read back by the
// layout's own pair: the VLAN EEPROM's entries and the VLAN file's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/SwitchLayout.h"
#include "access/VlanFile.h"

namespace morvale {
namespace {

// A VLAN EEPROM that holds `bytes` from address 0 and zeros behind them.
Bank vlanEepromHolding(const std::vector<uint8_t>& bytes) {
    Bank bank{};
    for (size_t i = 0; i < bytes.size(); ++i) bank[layout::VlanEntries.first.offset + i] = bytes[i];
    return bank;
}

// `entries` in the store's 32 places, the rest empty.
layout::VlanStoreEntries inPlaces(const std::vector<PortMask>& entries) {
    layout::VlanStoreEntries places{};
    for (size_t v = 0; v < entries.size() && v < places.size(); ++v) places[v] = entries[v];
    return places;
}

std::vector<PortMask> sixteenVlans() {
    std::vector<PortMask> entries;
    for (unsigned v = 0; v < 16; ++v) entries.push_back((PortMask{0x01010101} << (v % 8)) ^ (PortMask{v} << 24));
    return entries;
}

struct ListCase {
    const char* name;
    std::vector<PortMask> entries;  // no empty entry among them
};

std::vector<ListCase> listCases() {
    return {
        {"no VLANs", {}},
        {"one VLAN of ports 1 and 32", {0x80000001}},
        {"three VLANs", {0x0000000F, 0x00FF00F0, 0xFFFFFFFF}},
        {"sixteen VLANs", sixteenVlans()},
    };
}

TEST(VlanEepromEncoding, ReadsBackTheEntriesItWrites) {
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = layout::vlanEepromBytes(c.entries);
        EXPECT_EQ(bytes.size(), layout::VlanEntryBytes * c.entries.size());
        EXPECT_EQ(layout::vlanEepromEntries(vlanEepromHolding(bytes)), inPlaces(c.entries));
    }
}

TEST(VlanEepromEncoding, EachEntryStandsLeastSignificantByteFirst) {
    const std::vector<PortMask> entries = {0x0000000F, 0x80FF0201};
    EXPECT_EQ(layout::vlanEepromBytes(entries), (std::vector<uint8_t>{0x0F, 0x00, 0x00, 0x00, 0x01, 0x02, 0xFF, 0x80}));
}

TEST(VlanEepromEncoding, WritesAnEmptyEntryAsOneAndNothingBeyondSixteen) {
    // An empty entry is written where it stands; a read ends the list there.
    const std::vector<uint8_t> withGap = layout::vlanEepromBytes(std::vector<PortMask>{0x3, 0, 0xC});
    EXPECT_EQ(withGap, (std::vector<uint8_t>{0x03, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0}));
    EXPECT_EQ(layout::vlanEepromEntries(vlanEepromHolding(withGap)), inPlaces({0x3}));

    // Sixteen empty entries: the whole list, cleared.
    EXPECT_EQ(layout::vlanEepromBytes(std::vector<PortMask>(16, 0)), std::vector<uint8_t>(64, 0));

    // The EEPROM holds sixteen entries: the seventeenth is not written.
    std::vector<PortMask> seventeen = sixteenVlans();
    seventeen.push_back(0x12345678);
    const std::vector<uint8_t> bytes = layout::vlanEepromBytes(seventeen);
    EXPECT_EQ(bytes, layout::vlanEepromBytes(sixteenVlans()));
    EXPECT_EQ(bytes.size(), layout::VlanEntries.size());
}

TEST(VlanFileEncoding, ParsesBackTheEntriesItWrites) {
    std::vector<ListCase> cases = listCases();
    std::vector<PortMask> thirtyTwo;
    for (unsigned v = 0; v < 32; ++v) thirtyTwo.push_back(PortMask{1} << v | PortMask{0x80000000} >> v);
    cases.push_back({"thirty-two VLANs", thirtyTwo});
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = vlanFileText(c.entries);
        EXPECT_EQ(text.size(), c.entries.size() * (VlanFileLineDigits + 2));
        layout::VlanStoreEntries parsed{};
        EXPECT_EQ(parseVlanFile(text, parsed), static_cast<int>(c.entries.size()));
        EXPECT_EQ(parsed, inPlaces(c.entries));
    }
}

TEST(VlanFileEncoding, WritesALineOfThirtyTwoDigitsPerEntry) {
    // Character i stands for port i + 1; an empty entry is a line of zeros
    // that keeps its place.
    const std::vector<PortMask> entries = {0x00000003, 0, 0x80000100};
    EXPECT_EQ(vlanFileText(entries),
              "11000000000000000000000000000000\r\n"
              "00000000000000000000000000000000\r\n"
              "00000000100000000000000000000001\r\n");
    layout::VlanStoreEntries parsed{};
    EXPECT_EQ(parseVlanFile(vlanFileText(entries), parsed), 3);
    EXPECT_EQ(parsed, inPlaces(entries));
}

TEST(VlanFileEncoding, WritesNoMoreThanThirtyTwoLines) {
    const std::vector<PortMask> entries(33, 0x1);
    const std::string text = vlanFileText(entries);
    EXPECT_EQ(text, vlanFileText(std::vector<PortMask>(32, 0x1)));
    EXPECT_EQ(text.size(), 32u * 34u);
}

}  // namespace
}  // namespace morvale
