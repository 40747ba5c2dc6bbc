// Terminal keys as the PC key bytes the screen loop dispatches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TerminalConsole.h"

#include <curses.h>

namespace morvale {
namespace {

using Bytes = std::vector<uint8_t>;

// Calls translateKey() as a plain function, without starting curses, since the KEY_ codes are
// constants. A typed character becomes one byte, a named key such as Up a 0 and a second byte. The
// leading 0 is what keeps them apart: 72 alone is H, 0 then 72 is Up. The first test holds the
// mapping, the second the codes that must give an empty vector.
TEST(TranslateKey, KeysBecomeTheirPcBytes) {
    struct Case {
        const char* name;
        int key;
        Bytes bytes;
    };
    // Different codes may share a result: CR, LF and the keypad's Enter all give 13. The function
    // keys count up from F1 = 59, so F5 is 59 + 4 = 63 and F10 is 59 + 9 = 68.
    const std::vector<Case> cases = {
        {"Enter (CR)", '\r', {13}},
        {"Enter (LF)", '\n', {13}},
        {"keypad Enter", KEY_ENTER, {13}},
        {"Esc", 27, {27}},
        {"Tab", '\t', {9}},
        {"Backspace (BS)", 8, {8}},
        {"Backspace (DEL)", 127, {8}},
        {"KEY_BACKSPACE", KEY_BACKSPACE, {8}},
        {"Space", ' ', {32}},
        {"digit", '7', {'7'}},
        {"upper-case H is a plain byte", 'H', {'H'}},
        {"lower-case f", 'f', {'f'}},
        {"tilde", '~', {'~'}},
        {"Up", KEY_UP, {0, 72}},
        {"Down", KEY_DOWN, {0, 80}},
        {"Left", KEY_LEFT, {0, 75}},
        {"Right", KEY_RIGHT, {0, 77}},
        {"Delete", KEY_DC, {0, 83}},
        {"Home", KEY_HOME, {0, 71}},
        {"End", KEY_END, {0, 79}},
        {"Page Up", KEY_PPAGE, {0, 73}},
        {"Page Down", KEY_NPAGE, {0, 81}},
        {"Insert", KEY_IC, {0, 82}},
        {"Shift-Tab", KEY_BTAB, {0, 15}},
        {"F1", KEY_F(1), {0, 59}},
        {"F5", KEY_F(5), {0, 63}},
        {"F10", KEY_F(10), {0, 68}},
        {"keypad Home", KEY_A1, {0, 71}},
        {"keypad Page Down", KEY_C3, {0, 81}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translateKey(c.key), c.bytes);
    }
}

TEST(TranslateKey, KeysTheProgramDoesNotUseGiveNothing) {
    struct Case {
        const char* name;
        int key;
    };
    // F11 and F12 lie just past the F1 to F10 run and must not continue it as 69 and 70. ERR is
    // negative, and must not be cut down to a byte and passed on as a key.
    const std::vector<Case> cases = {
        {"NUL (would pose as a prefix byte)", 0},
        {"Ctrl-A", 1},
        {"Ctrl-Z byte", 26},
        {"first byte of a UTF-8 character", 0xC3},
        {"continuation byte", 0xA9},
        {"Latin-1 byte", 0xFF},
        {"F11", KEY_F(11)},
        {"F12", KEY_F(12)},
        {"resize", KEY_RESIZE},
        {"mouse", KEY_MOUSE},
        {"keypad centre", KEY_B2},
        {"curses timeout", ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(translateKey(c.key).empty());
    }
}

}  // namespace
}  // namespace morvale
