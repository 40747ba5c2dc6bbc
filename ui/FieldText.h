#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/NumberText.h"

namespace morvale {

// A port number field and a MAC address field with nothing in them. A MAC
// entry edits the 17 places between the brackets.
inline constexpr const char* PortBlank = "[  ]";
inline constexpr const char* MacBlank = "[  :  :  :  :  :  ]";
inline constexpr int MacLength = 17;

// The keys a field takes as characters.
constexpr bool isDigit(uint8_t key) { return key >= '0' && key <= '9'; }
constexpr bool isHexLetter(uint8_t key) { return (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f'); }

// The number a decimal field's text holds: the text after its opening
// bracket, read by decimalValue.
inline uint32_t fieldNumber(std::string_view valueText) {
    return valueText.empty() ? 0 : decimalValue(valueText.substr(1));
}

}  // namespace morvale
