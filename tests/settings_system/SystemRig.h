#pragma once
// Helpers of the settings-refresh, System Configuration and Static MAC tests:
// a started utility in a directory of its own on a switch with given bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"

namespace morvale::testing {

// One byte of one chip's EEPROM.
struct EepromByte {
    int chip;
    unsigned address;
    uint8_t value;
};

inline uint8_t sumToChecksum(const std::array<uint8_t, 256>& eeprom) {
    uint8_t sum = 0;
    for (unsigned a = 0; a <= 0x5E; ++a) sum = static_cast<uint8_t>(sum + eeprom[a]);
    return sum;
}

// A factory-fresh unit of `ports` ports with `bytes` put into its chips'
// EEPROMs (checksums renewed), and write-protected ranges.
inline SimState unitWith(int ports, const std::vector<EepromByte>& bytes = {},
                         const std::vector<WriteProtect>& protect = {}) {
    SimState state = factoryFreshSwitch(ports);
    for (const EepromByte& b : bytes) (*state.buses[b.chip])[b.address] = b.value;
    for (int c = 0; c < 3; ++c) {
        if (!state.buses[c] || (c > 0 && ports <= 8 * c)) continue;
        auto& eeprom = *state.buses[c];
        eeprom[0x5E] = 0;
        eeprom[0x5E] = static_cast<uint8_t>(0x100 - sumToChecksum(eeprom));
    }
    state.writeProtect = protect;
    return state;
}

// A utility started on `state` in a temporary directory of its own.
struct SystemRig {
    explicit SystemRig(SimState state) : rig(std::move(state)) { started = rig.start(); }

    TempDir dir;  // before the rig: the data files are the test's own
    Rig rig;
    bool started = false;

    Screen& systemConfig() { return rig.app.catalogue.systemConfig; }
    Screen& staticMac() { return rig.app.catalogue.staticMac; }
    MemoryConsole& console() { return rig.console; }
    int chips() const { return rig.app.link.lastChip() + 1; }
    const std::vector<std::string>& statuses() const { return rig.console.statusMessages(); }
};

// Key scripts: an extended key is the prefix byte 0 and its scan code.
inline std::string scan(uint8_t code) { return std::string{'\0', static_cast<char>(code)}; }
inline std::string keys(std::initializer_list<std::string> parts) {
    std::string all;
    for (const std::string& p : parts) all += p;
    return all;
}
inline const std::string Tab(1, '\t'), Enter(1, '\r'), Esc(1, '\x1b'), Space(1, ' '), Backspace(1, '\b');
inline const std::string Up = scan(72), Down = scan(80), Right = scan(77), Delete = scan(83);

// The cell shows the selection (black on light grey).
inline bool selectedAt(const MemoryConsole& console, int row, int col) {
    const Cell& cell = console.cell(row, col);
    return cell.bg == 7 && cell.fg == 0;
}

}  // namespace morvale::testing
