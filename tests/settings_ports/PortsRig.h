#pragma once
// Helpers of the port, trunk and reset tests: a started utility in its own
// directory, switch states with given bytes, and key scripts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"

namespace morvale::testing {

// A utility started on `state` in a temporary directory of its own.
struct StartedRig {
    explicit StartedRig(SimState state) : rig(std::move(state)) { started = rig.start(); }

    TempDir dir;  // before the rig: the data files are the test's own
    Rig rig;
    bool started = false;

    ScreenCatalogue& screens() { return rig.app.catalogue; }
    MemoryConsole& console() { return rig.console; }
};

// One byte of one chip's EEPROM.
struct ChipByte {
    int chip;
    unsigned address;
    uint8_t value;
};

// A factory-fresh switch with the given bytes changed; the checksums of the
// changed chips are renewed, as a switch configured through this system has them.
inline SimState switchWith(int ports, bool fullDuplex, const std::vector<ChipByte>& bytes = {},
                           bool vlanEeprom = true) {
    SimState state = factoryFreshSwitch(ports, vlanEeprom, fullDuplex);
    for (const ChipByte& b : bytes) (*state.buses[b.chip])[b.address] = b.value;
    for (const ChipByte& b : bytes) {
        auto& eeprom = *state.buses[b.chip];
        uint8_t sum = 0;
        for (unsigned a = 0; a < 0x5E; ++a) sum = static_cast<uint8_t>(sum + eeprom[a]);
        eeprom[0x5E] = static_cast<uint8_t>(-sum);
    }
    return state;
}

// A static MAC table of (0-based port, destination, last MAC byte) entries,
// the same in every chip of the unit.
struct MacEntry {
    uint8_t port;
    uint8_t destination;
    uint8_t lastMacByte;  // 0 gives an all-zero address
};
inline void putStaticMacTable(SimState& state, int chips, const std::vector<MacEntry>& entries) {
    for (int c = 0; c < chips; ++c) {
        auto& eeprom = *state.buses[c];
        eeprom[0x5F] = static_cast<uint8_t>(0x5F + 8 * entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const unsigned at = 0x60 + 8 * static_cast<unsigned>(i);
            eeprom[at] = entries[i].port;
            eeprom[at + 1] = entries[i].destination;
            for (unsigned b = 2; b < 7; ++b) eeprom[at + b] = 0;
            eeprom[at + 7] = entries[i].lastMacByte;
        }
    }
}

inline std::string repeat(char key, int times) { return std::string(static_cast<size_t>(times), key); }

// The cell shows the selection (black on light grey).
inline bool highlighted(const MemoryConsole& console, int row, int col) {
    const Cell& cell = console.cell(row, col);
    return cell.bg == 7 && cell.fg == 0;
}

// The 8-bit sum of offsets 0x00..0x5E, which a valid checksum makes 0.
inline uint8_t checksumSum(const std::array<uint8_t, 256>& eeprom) {
    uint8_t sum = 0;
    for (unsigned a = 0; a <= 0x5E; ++a) sum = static_cast<uint8_t>(sum + eeprom[a]);
    return sum;
}

// The forwarding mask of port k in a chip's EEPROM, most significant byte first.
inline uint32_t forwardMask(const std::array<uint8_t, 256>& eeprom, int k) {
    const unsigned at = 0x30 + 4 * static_cast<unsigned>(k);
    return (uint32_t{eeprom[at]} << 24) | (uint32_t{eeprom[at + 1]} << 16) | (uint32_t{eeprom[at + 2]} << 8) |
           eeprom[at + 3];
}

// Writes to `address` recorded in a bus trace: START, device write address,
// word address, then a data byte (a read starts again instead).
inline int writesTo(const std::vector<BusEvent>& trace, uint8_t device, uint8_t address) {
    int count = 0;
    for (size_t i = 0; i + 3 < trace.size(); ++i) {
        if (trace[i].kind == BusEvent::Start && trace[i + 1].kind == BusEvent::ByteSent &&
            trace[i + 1].value == device && trace[i + 2].kind == BusEvent::ByteSent &&
            trace[i + 2].value == address && trace[i + 3].kind == BusEvent::ByteSent)
            ++count;
    }
    return count;
}

}  // namespace morvale::testing
