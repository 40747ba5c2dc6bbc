#pragma once
// Key scripts for the in-memory console: key bytes as readKey returns them.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/MemoryConsole.h"

namespace morvale::testing {

// An extended key: the prefix byte 0 and its scan code.
inline std::string ext(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

inline const std::string Tab(1, '\t'), Enter(1, '\r'), Esc(1, '\x1b'), Space(1, ' '), Backspace(1, '\b');
inline const std::string Up = ext(Scan::Up), Down = ext(Scan::Down), Left = ext(Scan::Left),
                         Right = ext(Scan::Right), Delete = ext(Scan::Delete);

inline std::string keys(std::initializer_list<std::string> parts) {
    std::string all;
    for (const std::string& p : parts) all += p;
    return all;
}
inline std::string repeat(char key, int times) { return std::string(static_cast<size_t>(times), key); }

}  // namespace morvale::testing
