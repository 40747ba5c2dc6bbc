#pragma once
#include <cstdint>
#include <string_view>

namespace morvale {

// The decimal conversion used for field entries and their limits: leading
// blanks, an optional sign, then digits up to the first other character; no
// digits read 0. The result wraps as an unsigned 32-bit number.
inline uint32_t decimalValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + uint32_t(text[i] - '0');
    return negative ? 0u - value : value;
}

}  // namespace morvale
