#pragma once
#include <cstdint>

namespace morvale {

// The PC key bytes the screens read: a plain key is its ASCII byte; an
// extended key is the prefix byte 0 and then its scan code.
namespace Key {
constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
// Ctrl-L: the terminal console draws the whole screen again; no screen sees it.
constexpr uint8_t Redraw = 12;
}  // namespace Key
namespace Scan {
constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77, Delete = 83, Home = 71, End = 79, PageUp = 73,
                  PageDown = 81, Insert = 82, ShiftTab = 15;
}

}  // namespace morvale
