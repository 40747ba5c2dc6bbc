/*
 * Passes printable ASCII through and turns other bytes into '?'.
 */
#include "platform/TerminalConsole.h"

namespace morvale {

char32_t cp437ToUnicode(uint8_t byte) { return byte < 0x20 || byte > 0x7E ? U'?' : byte; }

}  // namespace morvale
