#include "platform/KeyDecoder.h"

#include "platform/KeyCodes.h"

namespace morvale {

namespace {

constexpr PcKey plain(uint8_t byte) { return PcKey{1, {byte, 0}}; }
constexpr PcKey extended(uint8_t scan) { return PcKey{2, {0, scan}}; }

bool isParameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// Cursor keys and the keys that share their final byte in both forms
// (ESC [ x and ESC O x).
PcKey cursorKey(uint8_t final) {
    switch (final) {
        case 'A': return extended(Scan::Up);
        case 'B': return extended(Scan::Down);
        case 'C': return extended(Scan::Right);
        case 'D': return extended(Scan::Left);
        case 'H': return extended(Scan::Home);
        case 'F': return extended(Scan::End);
        default: return {};
    }
}

// ESC [ n ~: the vt220 editing keys (rxvt's Home and End as 7 and 8). The
// function keys (F1 to F5 at 11 to 15, F6 to F12 at 17 to 24) mean nothing
// to the program and give no key: as PC scan codes F7 to F10 would be the
// bytes "A" to "D" and type letters into a field.
PcKey tildeKey(int n) {
    switch (n) {
        case 1:
        case 7: return extended(Scan::Home);
        case 2: return extended(Scan::Insert);
        case 3: return extended(Scan::Delete);
        case 4:
        case 8: return extended(Scan::End);
        case 5: return extended(Scan::PageUp);
        case 6: return extended(Scan::PageDown);
        default: break;
    }
    return {};
}

}  // namespace

PcKey KeyDecoder::ground(uint8_t byte) {
    switch (byte) {
        case Key::Esc: begin(State::Escape, false); return {};
        case '\r':
        case '\n': return plain(Key::Enter);
        case '\t': return plain(Key::Tab);
        case Key::Backspace:
        case 127: return plain(Key::Backspace);       // Backspace, as either byte
        case Key::Redraw: return plain(Key::Redraw);  // Ctrl-L
        default: break;
    }
    if (byte >= 0x20 && byte <= 0x7E) return plain(byte);
    // Other control bytes (Ctrl-S and Ctrl-Q among them, and NUL, which
    // would pose as a prefix byte) and bytes of non-ASCII characters.
    return {};
}

void KeyDecoder::begin(State state, bool alt) {
    state_ = state;
    alt_ = alt;
    overflow_ = false;
    length_ = 0;
}

void KeyDecoder::keep(uint8_t byte) {
    if (length_ < MaxParams)
        params_[length_++] = static_cast<char>(byte);
    else
        overflow_ = true;
}

PcKey KeyDecoder::feed(uint8_t byte) {
    switch (state_) {
        case State::Ground: return ground(byte);

        case State::Escape:
        case State::AltEscape:
            if (byte == '[') {
                begin(State::Csi, state_ == State::AltEscape);
            } else if (byte == 'O') {
                begin(State::Ss3, state_ == State::AltEscape);
            } else if (byte == Key::Esc) {
                state_ = State::AltEscape;  // Alt with Esc, or Alt with a sequence to come
            } else {
                state_ = State::Ground;  // an Alt chord
            }
            return {};

        case State::Csi:
            if (byte == '[' && length_ == 0 && !overflow_) {
                state_ = State::LinuxFunction;
                return {};
            }
            // rxvt ends Shift-modified keys with '$' (ESC [ 2 $).
            if (isFinal(byte) || byte == '$') {
                state_ = State::Ground;
                return finishCsi(byte);
            }
            if (isParameter(byte) || isIntermediate(byte)) {
                keep(byte);
                return {};
            }
            break;

        case State::Ss3:
            if (isFinal(byte)) {
                state_ = State::Ground;
                return finishSs3(byte);
            }
            if (isParameter(byte)) {
                keep(byte);
                return {};
            }
            break;

        case State::LinuxFunction:
            if (isFinal(byte)) {
                state_ = State::Ground;
                return {};  // the Linux console's F1 to F5 (ESC [ [ A to ESC [ [ E), no key
            }
            break;
    }
    // A byte that cannot continue the sequence: the broken sequence is
    // dropped and the byte counts on its own (an ESC starts a new one).
    state_ = State::Ground;
    return ground(byte);
}

PcKey KeyDecoder::finishCsi(uint8_t final) {
    if (alt_ || overflow_) return {};
    if (length_ == 0) {
        if (final == 'Z') return extended(Scan::ShiftTab);
        return cursorKey(final);
    }
    // ESC [ n ~ with n of one or two digits; parameters with a modifier
    // (ESC [ 3 ; 5 ~) or a private marker name no key of the program.
    if (final != '~' || length_ > 2) return {};
    int n = 0;
    for (int i = 0; i < length_; ++i) {
        if (params_[i] < '0' || params_[i] > '9') return {};
        n = n * 10 + (params_[i] - '0');
    }
    return tildeKey(n);
}

PcKey KeyDecoder::finishSs3(uint8_t final) {
    if (alt_ || overflow_ || length_ != 0) return {};
    if (final >= 'P' && final <= 'S') return {};  // F1 to F4 (xterm, vt100): no key
    if (final == 'M') return plain(Key::Enter);   // keypad Enter
    // The application keypad: ESC O j to ESC O y are "*+,-./" and the
    // digits, each the key's own character plus 0x40.
    if (final >= 'j' && final <= 'y') return plain(static_cast<uint8_t>(final - 0x40));
    return cursorKey(final);
}

PcKey KeyDecoder::expire() {
    const bool loneEscape = state_ == State::Escape;
    state_ = State::Ground;
    return loneEscape ? plain(Key::Esc) : PcKey{};
}

}  // namespace morvale
