#pragma once
#include <cstdint>

namespace morvale {

// The PC key bytes of one key: none, a plain byte, or the prefix byte 0
// followed by the key's scan code.
struct PcKey {
    uint8_t count = 0;
    uint8_t bytes[2] = {0, 0};
    bool operator==(const PcKey&) const = default;
};

// Turns the bytes a terminal sends into PC key bytes, whatever the terminal
// type: xterm, vt220/PuTTY, rxvt and Linux-console forms of the cursor and
// editing keys, cursor and keypad keys in normal and application mode.
// Every complete CSI (ESC [ ... final) or SS3 (ESC O x) sequence that names
// no key of the program, every function key, every Alt chord (ESC + byte)
// and every modified key is swallowed whole; a lone ESC is the Esc key only
// once the caller has seen nothing else arrive within its Esc delay. Ctrl-L
// is its byte 12 (Key::Redraw), for the caller to act on; other control
// bytes give no key.
//
// Pure and allocation-free: the caller feeds bytes, and calls expire() when
// pending() held and no byte came within the delay.
class KeyDecoder {
public:
    // One byte from the terminal; the key it completes, if any.
    PcKey feed(uint8_t byte);
    // True while the bytes so far may still grow into a longer sequence.
    bool pending() const { return state_ != State::Ground; }
    // Nothing more arrived: a lone ESC becomes Esc (27); an unfinished
    // sequence or chord is dropped.
    PcKey expire();

private:
    enum class State : uint8_t { Ground, Escape, AltEscape, Csi, Ss3, LinuxFunction };

    PcKey ground(uint8_t byte);
    PcKey finishCsi(uint8_t final);
    PcKey finishSs3(uint8_t final);
    void begin(State state, bool alt);
    void keep(uint8_t byte);

    static constexpr int MaxParams = 16;
    State state_ = State::Ground;
    bool alt_ = false;       // the sequence came after an extra ESC (Alt held)
    bool overflow_ = false;  // more parameter bytes than kept: names no key
    uint8_t length_ = 0;
    char params_[MaxParams] = {};
};

}  // namespace morvale
