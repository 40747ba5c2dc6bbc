#pragma once
#include <string>
#include <string_view>

namespace morvale {

// Outside text (a path, TERM, a file's contents) as a message may quote it
// to a terminal: printable ASCII and UTF-8 characters as they are, every
// other byte (control bytes, C1 controls, bytes of no valid UTF-8
// character) and the backslash written as \xHH, so that no escape sequence
// reaches the terminal and each byte can be told from the text.
std::string printable(std::string_view text);

}  // namespace morvale
