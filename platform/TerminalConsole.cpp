#include "platform/TerminalConsole.h"

namespace morvale {

struct TerminalConsole::Impl {};

TerminalConsole::TerminalConsole() : impl_(new Impl) {}
TerminalConsole::~TerminalConsole() { delete impl_; }
bool TerminalConsole::begin(std::string& error) {
    error = "morvale: the terminal console is not available yet";
    return false;
}
void TerminalConsole::end() {}
void TerminalConsole::clearScreen() { BufferConsole::clearScreen(); }
void TerminalConsole::setCursorShape(uint16_t shape) { BufferConsole::setCursorShape(shape); }
bool TerminalConsole::keyAvailable() { return false; }
uint8_t TerminalConsole::readKey() { return 0; }
void TerminalConsole::flush() {}
void TerminalConsole::cellChanged(int, int) {}
void TerminalConsole::screenCleared() {}

}  // namespace morvale
