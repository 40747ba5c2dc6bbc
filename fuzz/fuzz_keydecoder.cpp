// Any byte stream from a terminal through the key decoder, with the Esc
// delay running out wherever the input says (byte 0xFF: nothing arrived in
// time; a terminal byte 0xFF decodes as every other non-ASCII byte does).
//
// Every key that comes out is one the screen loop knows: printable ASCII,
// Backspace, Tab, Ctrl-L, Enter, Esc, or the prefix byte 0 with the scan code of a
// cursor or editing key. Nothing is lost or stuck: a byte typed
// while nothing is pending is a key at once, a lone Esc followed by the
// delay is Esc, and from any state the delay leaves the decoder idle, ready
// to decode the next arrow key. (The decoder keeps a fixed-size parameter
// buffer, so a sequence of any length runs under AddressSanitizer's eye.)
#include <cstddef>
#include <cstdint>

#include "platform/KeyDecoder.h"

using morvale::KeyDecoder;
using morvale::PcKey;

namespace {

constexpr uint8_t DelayPassed = 0xFF;
constexpr uint8_t Esc = 27;

bool knownScanCode(uint8_t scan) {
    switch (scan) {
        case 72: case 80: case 75: case 77:  // Up, Down, Left, Right
        case 71: case 79: case 73: case 81:  // Home, End, Page Up, Page Down
        case 82: case 83:                    // Insert, Delete
        case 15:                             // Shift-Tab
            return true;
        default:
            return false;  // the function keys (59 to 68) give no key at all
    }
}

void checkKey(const PcKey& key) {
    if (key.count == 0) return;
    if (key.count == 1) {
        const uint8_t b = key.bytes[0];
        if ((b >= 0x20 && b <= 0x7E) || b == 8 || b == 9 || b == 12 || b == 13 || b == Esc) return;
        __builtin_trap();
    }
    if (key.count == 2 && key.bytes[0] == 0 && knownScanCode(key.bytes[1])) return;
    __builtin_trap();
}

// A character or editing byte typed while nothing is pending is its key at
// once; other bytes may give nothing, but never wait for more.
bool typedAloneGives(uint8_t byte, const PcKey& key) {
    if (byte >= 0x20 && byte <= 0x7E) return key == PcKey{1, {byte, 0}};
    if (byte == '\r' || byte == '\n') return key == PcKey{1, {13, 0}};
    if (byte == '\t') return key == PcKey{1, {9, 0}};
    if (byte == 8 || byte == 127) return key == PcKey{1, {8, 0}};
    return true;
}

// Whatever state the decoder is in, the delay leaves it idle and an arrow
// key sent then decodes as the arrow. Run on a copy: the real one goes on.
void checkRecovers(KeyDecoder decoder) {
    if (decoder.pending()) checkKey(decoder.expire());
    if (decoder.pending()) __builtin_trap();
    const PcKey up{2, {0, 72}};
    if (decoder.feed(Esc).count != 0 || decoder.feed('[').count != 0) __builtin_trap();
    if (!(decoder.feed('A') == up) || decoder.pending()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyDecoder decoder;
    bool loneEsc = false;  // the last byte was an ESC that came while nothing was pending
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = data[i];
        if (byte == DelayPassed) {
            const bool wasPending = decoder.pending();
            const PcKey key = decoder.expire();
            checkKey(key);
            if (decoder.pending()) __builtin_trap();
            if (loneEsc && !(key == PcKey{1, {Esc, 0}})) __builtin_trap();
            if (!wasPending && key.count != 0) __builtin_trap();  // nothing was held back
            loneEsc = false;
        } else {
            const bool idle = !decoder.pending();
            const PcKey key = decoder.feed(byte);
            checkKey(key);
            if (idle && byte != Esc && (!typedAloneGives(byte, key) || decoder.pending())) __builtin_trap();
            if (byte == Esc && (key.count != 0 || !decoder.pending())) __builtin_trap();  // Esc waits for the delay
            loneEsc = idle && byte == Esc;
        }
        checkRecovers(decoder);
    }
    return 0;
}
