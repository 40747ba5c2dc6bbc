/*
 * Scripted key bytes leave readKey in the order they were queued. With none left, keyAvailable
 * throws KeysExhausted just as readKey does, so it never returns false and a loop polling it ends
 * too.
 */
#include "platform/MemoryConsole.h"

namespace morvale {

void MemoryConsole::pushKeys(std::string_view bytes) {
    for (char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

void MemoryConsole::pushScan(uint8_t scanCode) {
    keys_.push_back(0);
    keys_.push_back(scanCode);
}

bool MemoryConsole::keyAvailable() {
    if (keys_.empty()) throw KeysExhausted{};
    return true;
}

void MemoryConsole::writeText(std::string_view text) {
    if (cursorRow() == ConsoleRows && blinking()) statusMessages_.emplace_back(text);
    BufferConsole::writeText(text);
}

uint8_t MemoryConsole::readKey() {
    if (keys_.empty()) throw KeysExhausted{};
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace morvale
