#include "sim/FactoryContents.h"

namespace morvale {

namespace {

// A run of offsets `first` to `last` repeating `pattern` (its first `length` bytes).
struct Run {
    uint8_t first, last, length;
    std::array<uint8_t, 16> pattern;
};

// The factory defaults, offset by offset (hexadecimal, as the description lists them).
constexpr Run FactoryRuns[] = {
    {0x00, 0x03, 4, {0x18, 0x08, 0xFF, 0x30}},
    {0x04, 0x1F, 1, {0x00}},
    {0x20, 0x2F, 2, {0x00, 0x0F}},  // per-port register pairs
    {0x30, 0x4F, 1, {0xFF}},        // forwarding masks
    {0x50, 0x5F, 16, {0x00, 0x00, 0x01, 0x14, 0x00, 0xFF, 0x58, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA1, 0x00, 0x5F}},
    {0x60, 0xFF, 1, {0x00}},        // static MAC entries
};

constexpr int MaskFirst = 0x30, MaskEnd = 0x50, ChecksumOffset = 0x5E;

}  // namespace

std::array<uint8_t, 256> factoryDefaults() {
    std::array<uint8_t, 256> bank{};
    for (const Run& run : FactoryRuns)
        for (int offset = run.first; offset <= run.last; ++offset)
            bank[offset] = run.pattern[(offset - run.first) % run.length];
    return bank;
}

std::array<uint8_t, 256> factoryChip(int chips) {
    std::array<uint8_t, 256> bank = factoryDefaults();
    // A mask is four bytes, ports 25-32 first: a unit of n chips has no ports
    // behind its first 4 - n bytes.
    for (int row = MaskFirst; row < MaskEnd; row += 4)
        for (int i = 0; i < 4 - chips; ++i) bank[row + i] = 0;
    uint8_t sum = 0;
    for (int i = 0; i < ChecksumOffset; ++i) sum = static_cast<uint8_t>(sum + bank[i]);
    bank[ChecksumOffset] = static_cast<uint8_t>(-sum);
    return bank;
}

}  // namespace morvale
