#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/KeyCodes.h"  // the tests script keys by these names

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

}  // namespace morvale
