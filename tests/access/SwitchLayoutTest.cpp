// The EEPROM map's accessors where they do more than name a byte: ranges
// that reach the last offset, the byte order of a forwarding mask, and
// static MAC entries addressed past the table.
#include <gtest/gtest.h>

#include <vector>

#include "access/SwitchLayout.h"

namespace morvale {
namespace {

std::vector<unsigned> offsetsOf(EepromRange range) {
    std::vector<unsigned> offsets;
    for (EepromAddress a : range) offsets.push_back(a.offset);
    return offsets;
}

TEST(SwitchLayout, RangesHoldEveryOffsetOnceUpToTheLast) {
    const std::vector<unsigned> table = offsetsOf(layout::StaticMacTable);
    ASSERT_EQ(table.size(), 160u);
    EXPECT_EQ(table.front(), 0x60u);
    EXPECT_EQ(table.back(), 0xFFu);
    EXPECT_EQ(layout::StaticMacTable.size(), 160u);
    EXPECT_EQ(offsetsOf(layout::WholeEeprom).size(), 256u);
    EXPECT_EQ(offsetsOf(layout::StaticMacEnd), std::vector<unsigned>{0x5F});
}

TEST(SwitchLayout, MasksStandMostSignificantByteFirstAndEntriesWrapAt256) {
    Bank bank{};
    layout::setPortMask(bank, 3, 0x11223344);
    EXPECT_EQ((std::vector<uint8_t>{bank[0x3C], bank[0x3D], bank[0x3E], bank[0x3F]}),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(layout::portMask(bank, 3), 0x11223344u);
    EXPECT_EQ(layout::portMask(bank, 2), 0u);

    EXPECT_EQ(layout::staticMacCount(0x5F), 0);
    EXPECT_EQ(layout::staticMacCount(0x5E), 0);
    EXPECT_EQ(layout::staticMacCount(0xFF), 20);
    EXPECT_EQ(layout::staticMacEndMarker(20), 0xFF);
    // A marker of 0x57 states 248 bytes: entries 20 to 30 lie at 0x00 to 0x50.
    EXPECT_EQ(layout::staticMacTableLength(0x57), 248);
    EXPECT_EQ(layout::staticMacPort(20).offset, 0x00);
    EXPECT_EQ(layout::staticMacDestination(30).offset, 0x51);
}

}  // namespace
}  // namespace morvale
