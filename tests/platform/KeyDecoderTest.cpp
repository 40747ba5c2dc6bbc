// The key decoder on its own: what the Esc delay ends, and sequences that
// break off or run long. (Every terminal's key sequences are in the table
// of TerminalConsoleTest, through a real pseudo-terminal.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/KeyDecoder.h"

namespace morvale {
namespace {

// Runs byte strings through a fresh KeyDecoder per case and compares the PC key bytes that come
// out, with no terminal and no clock. feedAll() joins what the single feed() calls give: a PcKey
// may hold no byte, one, or two such as 0, 72 for Up. The first test calls expire() at the point
// where a caller would have waited out the Esc delay. The second does not call it, so its
// sequences must be settled by their bytes alone.
std::vector<int> feedAll(KeyDecoder& decoder, const std::string& bytes) {
    std::vector<int> keys;
    for (char c : bytes) {
        // Plain char may be signed; the cast keeps a byte such as 0xC3 at 195 instead of a
        // negative value.
        PcKey key = decoder.feed(static_cast<uint8_t>(c));
        for (int i = 0; i < key.count; ++i) keys.push_back(key.bytes[i]);
    }
    return keys;
}

TEST(KeyDecoder, TheEscDelayEndsWhatIsPendingAndTheNextBytesStartAfresh) {
    struct Case {
        const char* name;
        std::string beforeDelay, afterDelay;
        bool pending;  // the caller must wait for the delay
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        {"a lone ESC is Esc", "\x1b", "", true, {27}},
        {"ESC, then a key after the delay", "\x1b", "x", true, {27, 'x'}},
        {"an unfinished CSI is dropped; what follows is typed", "\x1b[", "A", true, {'A'}},
        {"an unfinished SS3 likewise", "\x1bO", "P", true, {'P'}},
        {"an unfinished CSI with parameters", "\x1b[1;", "x", true, {'x'}},
        {"Alt+Esc is dropped", "\x1b\x1b", "q", true, {'q'}},
        {"a complete sequence leaves nothing to wait for", "\x1b[A", "y", false, {0, 72, 'y'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        std::vector<int> keys = feedAll(decoder, c.beforeDelay);
        EXPECT_EQ(decoder.pending(), c.pending);
        // Called even when nothing is pending: after "\x1b[A" it must add nothing to 0, 72. After
        // a lone ESC it gives the 27; after "\x1b[" it gives nothing, and the A that follows is
        // typed instead of completing an Up.
        PcKey ended = decoder.expire();
        for (int i = 0; i < ended.count; ++i) keys.push_back(ended.bytes[i]);
        EXPECT_FALSE(decoder.pending());
        for (int key : feedAll(decoder, c.afterDelay)) keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(KeyDecoder, SequencesThatBreakOffOrRunLongLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<int> keys;
    };
    // In the second case, a decoder that kept just the end or the value of forty zeros and a 3
    // would take it for "\x1b[3~", Delete (0, 83); the overlong list must void the whole sequence.
    const std::vector<Case> cases = {
        {"a parameter list longer than any key's", "\x1b[" + std::string(40, '1') + "~a", {'a'}},
        {"the parameters of Delete after a long list", "\x1b[" + std::string(40, '0') + "3~", {}},
        {"a control byte breaks a CSI off and counts", "\x1b[1\r", {13}},
        {"an ESC inside a CSI starts a new sequence", "\x1b[1\x1b[A", {0, 72}},
        {"an ESC inside an SS3 likewise", "\x1bO\x1b[B", {0, 80}},
        {"a non-ASCII byte inside a CSI is dropped with it", "\x1b[\xc3\xa9", {}},
        {"ESC ESC ESC, then an arrow: Alt held", "\x1b\x1b\x1b[A", {}},
        {"a Linux-console F-key form that names no key", "\x1b[[Z", {}},
        {"Alt with a Linux-console F1", "\x1b\x1b[[A", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder;
        EXPECT_EQ(feedAll(decoder, c.bytes), c.keys);
        // Checked without expire(): a sequence still open here would swallow the next key typed.
        EXPECT_FALSE(decoder.pending());
    }
}

}  // namespace
}  // namespace morvale
