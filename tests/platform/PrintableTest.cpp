// Outside text in messages: no byte of it can drive the terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/Printable.h"

namespace morvale::testing {
namespace {

TEST(Printable, ControlBytesAreWrittenAsEscapes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain/path-1.bak", "plain/path-1.bak"},
        {"xterm\x1b]0;owned\x07", "xterm\\x1b]0;owned\\x07"},  // an OSC sequence in TERM
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"tab\tnewline\ncr\rdel\x7f", "tab\\x09newline\\x0acr\\x0ddel\\x7f"},
        {"back\\slash", "back\\x5cslash"},  // so that an escape in the text is told from one made here
        {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x94\x8c", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x94\x8c"},
        {"\xc2\x9bK", "\\xc2\\x9bK"},                  // C1 CSI as UTF-8
        {"\x9bK", "\\x9bK"},                           // C1 CSI as one byte
        {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong slash
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},                    // cut short
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"\xc2\xa0", "\xc2\xa0"},                      // the first code point past the C1 controls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string shown = printable(c.text);
        EXPECT_EQ(shown, c.shown);
        for (const char ch : shown) {
            const auto b = static_cast<unsigned char>(ch);
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "a control byte passed: " << int(b);
        }
    }
}

}  // namespace
}  // namespace morvale::testing
