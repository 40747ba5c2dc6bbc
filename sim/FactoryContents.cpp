#include "sim/FactoryContents.h"

#include "access/SwitchLayout.h"

namespace morvale {

namespace {

// A run of offsets repeating `pattern` (its first `length` bytes).
struct Run {
    EepromRange range;
    uint8_t length;
    std::array<uint8_t, 32> pattern;
};

// The factory defaults, range by range (hexadecimal, as the description lists them).
constexpr Run FactoryRuns[] = {
    {layout::HeadRegisters, 32, {0x18, 0x08, 0xFF, 0x30}},  // zeros after the fourth
    {layout::PortRegisters, 2, {0x00, 0x0F}},
    {layout::ForwardingMasks, 1, {0xFF}},
    {layout::TailRegisters,
     16,
     {0x00, 0x00, 0x01, 0x14, 0x00, 0xFF, 0x58, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA1, 0x00, 0x5F}},
    {layout::StaticMacTable, 1, {0x00}},
};

}  // namespace

std::array<uint8_t, 256> factoryDefaults() {
    std::array<uint8_t, 256> bank{};
    for (const Run& run : FactoryRuns)
        for (EepromAddress a : run.range)
            bank[a.offset] = run.pattern[(a.offset - run.range.first.offset) % run.length];
    return bank;
}

std::array<uint8_t, 256> factoryChip(int chips) {
    std::array<uint8_t, 256> bank = factoryDefaults();
    // A mask is four bytes, ports 25-32 first: a unit of n chips has no ports
    // behind its first 4 - n bytes.
    for (unsigned k = 0; k < 8; ++k)
        for (int i = 0; i < 4 - chips; ++i) bank[layout::forwardingMask(k).offset + unsigned(i)] = 0;
    bank[layout::Checksum.offset] = layout::checksumOf(bank);
    return bank;
}

}  // namespace morvale
