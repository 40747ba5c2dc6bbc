// Code page 437 as the terminal shows it.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/TerminalConsole.h"

namespace morvale {
namespace {

// Checks two ways of showing a code page 437 byte: cp437ToUnicode for terminals with Unicode and
// cp437AsciiForm for those without. For each, a table pins chosen bytes, and a loop over all 256
// values checks that no result can act as a control character.
TEST(Cp437, BytesMapToTheirDosCharacters) {
    struct Case {
        uint8_t byte;
        char32_t unicode;
    };
    const std::vector<Case> cases = {
        {0x00, U' '},     {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'},
        {0x10, U'\u25BA'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},
        {0x7E, U'~'},     {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
        {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
        {0xE6, U'\u00B5'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int(c.byte));
        EXPECT_EQ(cp437ToUnicode(c.byte), c.unicode);
    }
}

TEST(Cp437, NoByteReachesTheTerminalAsAControlCharacter) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        char32_t u = cp437ToUnicode(static_cast<uint8_t>(b));
        SCOPED_TRACE(::testing::Message() << "byte " << b);
        EXPECT_GE(u, U' ');
        // The excluded range is 0x7F to 0x9F. Byte 0xFF maps to 0xA0, the first value above it,
        // and so passes.
        EXPECT_FALSE(u >= 0x7F && u < 0xA0) << "C1 or DEL";
        // Printable ASCII must map to itself, or ordinary text would change on its way to the
        // screen.
        if (b >= 0x20 && b <= 0x7E) {
            EXPECT_EQ(u, static_cast<char32_t>(b));
        }
        seen.insert(u);
    }
    // Every byte is its own character, except that 0x00 is a blank like 0x20.
    EXPECT_EQ(seen.size(), 255u);
}

TEST(Cp437, WithoutUnicodeLinesAndBlocksKeepAnAsciiShape) {
    struct Case {
        uint8_t byte;
        char ascii;
    };
    // Corners and crossings become '+', lines '-' or '|', and shades and blocks '#'. A character
    // with no such likeness, such as 0xE1, becomes '?'.
    const std::vector<Case> cases = {
        {'A', 'A'}, {' ', ' '}, {0x00, ' '}, {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},
        {0xDA, '+'}, {0xC9, '+'}, {0xC5, '+'}, {0xB1, '#'}, {0xDB, '#'}, {0xE1, '?'}, {0x81, '?'},
        {0x01, '?'}, {0x7F, '?'}, {0x1B, '<'}, {0x1A, '>'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << int(c.byte));
        EXPECT_EQ(cp437AsciiForm(c.byte), c.ascii);
    }
    // The table covers few bytes; this loop holds the rest to printable ASCII as well.
    for (int b = 0; b < 256; ++b) {
        char a = cp437AsciiForm(static_cast<uint8_t>(b));
        EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << "byte " << b;
    }
}

}  // namespace
}  // namespace morvale
