#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"

namespace morvale {

// Thrown by MemoryConsole::readKey when the scripted keys have run out, so a
// test (or the fuzzer) ends the screen loop instead of waiting forever.
struct KeysExhausted {};

// The console of the tests: the cell buffer plus a queue of scripted key bytes.
class MemoryConsole final : public BufferConsole {
public:
    // Queues key bytes exactly as readKey returns them.
    void pushKeys(std::string_view bytes);
    void pushKey(uint8_t byte) { keys_.push_back(byte); }
    // Queues an extended key: the prefix byte 0 and its scan code.
    void pushScan(uint8_t scanCode);
    size_t pendingKeys() const { return keys_.size(); }

    bool keyAvailable() override;
    uint8_t readKey() override;
    void writeText(std::string_view text) override;
    // What a terminal would show changes only here; a test may watch it.
    void flush() override {
        if (onFlush) onFlush();
    }
    std::function<void()> onFlush;

    // Every message written on row 25 in blinking text (the status line), in
    // order, so a test can see messages that were shown and cleared again.
    const std::vector<std::string>& statusMessages() const { return statusMessages_; }
    void clearStatusMessages() { statusMessages_.clear(); }

private:
    std::deque<uint8_t> keys_;
    std::vector<std::string> statusMessages_;
};

// Scan codes of the extended keys.
namespace Scan {
constexpr uint8_t Up = 72, Down = 80, Left = 75, Right = 77, Delete = 83, Home = 71, End = 79,
                  PageUp = 73, PageDown = 81, Insert = 82, ShiftTab = 15, F1 = 59;
}
namespace Key {
constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
}

}  // namespace morvale
