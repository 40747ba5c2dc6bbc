#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvale {

// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where the digits of a number text begin, read as the C library reads a
// number: blanks and tabs skipped, then an optional sign.
struct NumberStart {
    size_t digits = 0;  // index of the first place after the sign
    bool negative = false;
};

constexpr NumberStart numberStart(std::string_view text) {
    NumberStart start;
    size_t& i = start.digits;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) start.negative = text[i++] == '-';
    return start;
}

// The decimal conversion of field entries, their limits and the fields'
// stored texts: the number's start as above, then the digits up to the
// first other character; no digits read 0. The result wraps as an unsigned
// 32-bit number.
constexpr uint32_t decimalValue(std::string_view text) {
    const NumberStart start = numberStart(text);
    uint32_t value = 0;
    for (size_t i = start.digits; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    return start.negative ? 0u - value : value;
}

}  // namespace morvale
