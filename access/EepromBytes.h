#pragma once
// An EEPROM's bytes and the addresses within it, as the program keeps them
// for every switch chip.
#include <array>
#include <compare>
#include <cstdint>

namespace morvale {

using Bank = std::array<uint8_t, 256>;
using Image = std::array<Bank, 4>;  // bank c = switch chip c

// An offset within an EEPROM of 256 bytes, the word address the bus sends.
// It is made only explicitly and never turns back into a number by itself,
// so that an address and the byte stored there cannot change places.
struct EepromAddress {
    constexpr explicit EepromAddress(uint8_t at) : offset(at) {}
    constexpr auto operator<=>(const EepromAddress&) const = default;

    uint8_t offset;
};

// The offsets `first` to `last`, both included, in ascending order.
struct EepromRange {
    constexpr EepromRange(EepromAddress from, EepromAddress to) : first(from), last(to) {}
    // One address is a range of one byte wherever a range is asked for.
    constexpr EepromRange(EepromAddress only) : first(only), last(only) {}

    constexpr unsigned size() const { return unsigned{last.offset} - first.offset + 1; }
    constexpr bool contains(EepromAddress address) const { return first <= address && address <= last; }

    class Iterator {
    public:
        constexpr explicit Iterator(unsigned at) : offset_(at) {}
        constexpr EepromAddress operator*() const { return EepromAddress{static_cast<uint8_t>(offset_)}; }
        constexpr Iterator& operator++() {
            ++offset_;
            return *this;
        }
        constexpr bool operator==(const Iterator&) const = default;

    private:
        unsigned offset_;  // one past 0xFF at the end of a range that reaches it
    };
    constexpr Iterator begin() const { return Iterator{first.offset}; }
    constexpr Iterator end() const { return Iterator{last.offset + 1u}; }

    EepromAddress first, last;
};

}  // namespace morvale
