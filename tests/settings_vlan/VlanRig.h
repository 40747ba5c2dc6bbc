#pragma once
// Helpers of the VLAN tests: a started utility in a directory of its own,
// switch states with trunks, port sets, key scripts for the VLAN Mapping
// screen, and readers of the store and of the forwarding masks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"

namespace morvale::testing {

constexpr const char* Off = "<   >";
constexpr const char* On = "< V >";

// A set of ports by number (1-based).
inline PortMask portSet(std::initializer_list<int> ports) {
    PortMask mask = 0;
    for (int p : ports) mask |= PortMask{1} << (p - 1);
    return mask;
}
inline PortMask portRange(int first, int last) {
    PortMask mask = 0;
    for (int p = first; p <= last; ++p) mask |= PortMask{1} << (p - 1);
    return mask;
}

// How the switch is built before start: its size, whether the VLAN EEPROM
// is fitted, the trunk groups marked in its EEPROMs (0-based groups of four)
// and the load-balancing mode.
struct SwitchSpec {
    SwitchSpec(int ports, bool vlanEeprom = false, std::vector<int> trunkGroups = {}, bool balanceByMac = false,
               std::vector<PortMask> vlanEntries = {})
        : ports(ports), vlanEeprom(vlanEeprom), trunkGroups(std::move(trunkGroups)), balanceByMac(balanceByMac),
          vlanEntries(std::move(vlanEntries)) {}
    int ports = 8;
    bool vlanEeprom = false;
    std::vector<int> trunkGroups;
    bool balanceByMac = false;
    std::vector<PortMask> vlanEntries;  // VLAN EEPROM entries from address 0
};

inline SimState buildSwitch(const SwitchSpec& spec) {
    SimState state = factoryFreshSwitch(spec.ports, spec.vlanEeprom, true);
    const int chips = spec.ports / 8;
    for (int c = 0; c < chips; ++c) {
        auto& eeprom = *state.buses[c];
        // Masks that no apply would write, so that every mask byte checked
        // below was written by the apply under test.
        for (unsigned a = 0x30; a <= 0x4F; ++a) eeprom[a] = 0;
        if (spec.balanceByMac)
            eeprom[0x01] |= 0x08;
        else
            eeprom[0x01] &= static_cast<uint8_t>(~0x08);
    }
    for (size_t v = 0; v < spec.vlanEntries.size(); ++v)
        for (int k = 0; k < 4; ++k) (*state.buses[3])[4 * v + k] = static_cast<uint8_t>(spec.vlanEntries[v] >> (8 * k));
    for (int g : spec.trunkGroups)
        for (int port = 4 * g; port < 4 * g + 4; ++port) (*state.buses[port / 8])[0x20 + 2 * (port % 8)] |= 0x02;
    return state;
}

// A utility started in a temporary directory of its own.
struct VlanRig {
    // With `vlanFile`, the VLAN file holds that text before start.
    explicit VlanRig(const SwitchSpec& spec, const std::string* vlanFile = nullptr)
        : rig(buildSwitch(spec)), ports(spec.ports) {
        if (vlanFile) std::ofstream(VlanFileName, std::ios::binary) << *vlanFile;
        started = rig.start();
    }

    TempDir dir;  // before the rig: the data files are the test's own
    Rig rig;
    int ports;
    bool started = false;

    Screen& screen() { return rig.app.catalogue.vlanMapping; }
    VlanStore& store() { return rig.app.vlanStore; }
    MemoryConsole& console() { return rig.console; }

    void run(const std::string& keys) {
        console().pushKeys(keys);
        rig.run(screen());
    }

    // Item indexes of the screen.
    int previousItem() const { return ports + 1; }
    int nextItem() const { return ports + 2; }
    int applyItem() const { return ports + 3; }
    int exitItem() const { return ports + 4; }

    // The screen cell of port p's value.
    static int cellRow(int port) { return 10 + 3 * ((port - 1) / 8); }
    static int cellCol(int port) { return 2 + 10 * ((port - 1) % 8); }
    std::string cellText(int port) { return console().textAt(cellRow(port), cellCol(port), 5); }
    // The ports whose cells read "< V >" on the console.
    PortMask cellsShownOn() {
        PortMask mask = 0;
        for (int p = 1; p <= ports; ++p)
            if (cellText(p) == On) mask |= PortMask{1} << (p - 1);
        return mask;
    }
    std::string vlanId() { return console().textAt(7, 20, 4); }

    // The forwarding mask of port p (1-based) as the switch holds it.
    PortMask maskOf(int port) {
        const auto eeprom = rig.chip((port - 1) / 8);
        const unsigned at = 0x30 + 4 * static_cast<unsigned>((port - 1) % 8);
        return (PortMask{eeprom[at]} << 24) | (PortMask{eeprom[at + 1]} << 16) | (PortMask{eeprom[at + 2]} << 8) |
               eeprom[at + 3];
    }

    // The entries of the VLAN EEPROM, all sixteen.
    std::vector<PortMask> eepromEntries() {
        std::vector<PortMask> entries;
        if (!rig.sim.state().buses[3]) return entries;  // no VLAN EEPROM fitted
        const auto eeprom = rig.chip(3);
        for (int v = 0; v < 16; ++v)
            entries.push_back(PortMask{eeprom[4 * v]} | (PortMask{eeprom[4 * v + 1]} << 8) |
                              (PortMask{eeprom[4 * v + 2]} << 16) | (PortMask{eeprom[4 * v + 3]} << 24));
        return entries;
    }
};

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One written VLAN file line: 32 digits and CR LF.
inline std::string fileLine(PortMask mask) {
    std::string line;
    for (int i = 0; i < 32; ++i) line += ((mask >> i) & 1) ? '1' : '0';
    return line + "\r\n";
}
inline std::string fileLines(const std::vector<PortMask>& masks) {
    std::string text;
    for (PortMask m : masks) text += fileLine(m);
    return text;
}

// Key scripts for the VLAN Mapping screen, which opens on port 1: the
// selection is followed so that every step is one Tab forward.
class VlanKeys {
public:
    explicit VlanKeys(int ports) : count_(ports + 5), ports_(ports) {}

    VlanKeys& go(int item) {
        while (at_ != item) {
            keys_ += '\t';
            if (++at_ >= count_) at_ = 1;  // item 0 is passed over
        }
        return *this;
    }
    VlanKeys& toggle(int port) {
        go(port);
        keys_ += ' ';
        return *this;
    }
    VlanKeys& toggle(std::initializer_list<int> ports) {
        for (int p : ports) toggle(p);
        return *this;
    }
    VlanKeys& toggle(const std::vector<int>& ports) {
        for (int p : ports) toggle(p);
        return *this;
    }
    VlanKeys& press(int item) {
        go(item);
        keys_ += '\r';
        return *this;
    }
    VlanKeys& next() { return press(ports_ + 2); }
    VlanKeys& previous() { return press(ports_ + 1); }
    VlanKeys& apply() { return press(ports_ + 3); }
    const std::string& keys() const { return keys_; }

private:
    int count_;
    int ports_;
    int at_ = 1;
    std::string keys_;
};

inline bool highlighted(const MemoryConsole& console, int row, int col) {
    const Cell& cell = console.cell(row, col);
    return cell.bg == 7 && cell.fg == 0;
}

// The word addresses of the transactions on a bus trace that were sent to
// `device` (START, device byte, word address).
inline std::vector<uint8_t> addressesSentTo(const std::vector<BusEvent>& trace, uint8_t device) {
    std::vector<uint8_t> addresses;
    for (size_t i = 0; i + 2 < trace.size(); ++i)
        if (trace[i].kind == BusEvent::Start && trace[i + 1].kind == BusEvent::ByteSent &&
            trace[i + 1].value == device && trace[i + 2].kind == BusEvent::ByteSent)
            addresses.push_back(trace[i + 2].value);
    return addresses;
}

// Word addresses of the byte writes in a trace: START, device write address,
// word address, data byte, STOP (a read starts again instead of sending data).
inline std::vector<uint8_t> addressesWritten(const std::vector<BusEvent>& trace, uint8_t device) {
    std::vector<uint8_t> addresses;
    for (size_t i = 0; i + 4 < trace.size(); ++i)
        if (trace[i].kind == BusEvent::Start && trace[i + 1].kind == BusEvent::ByteSent &&
            trace[i + 1].value == device && trace[i + 2].kind == BusEvent::ByteSent &&
            trace[i + 3].kind == BusEvent::ByteSent && trace[i + 4].kind == BusEvent::Stop)
            addresses.push_back(trace[i + 2].value);
    return addresses;
}

// Byte writes sent to a bus that has no device: the device address is not
// acknowledged, so the decoder shows START, the address and the STOP of the
// write (the read of a byte starts again before its STOP). The acknowledge
// polling that follows a write ends the same way, but straight after an
// earlier poll rather than after a STOP.
inline int writesToAbsentDevice(const std::vector<BusEvent>& trace, uint8_t device) {
    int count = 0;
    for (size_t i = 0; i + 2 < trace.size(); ++i)
        if ((i == 0 || trace[i - 1].kind == BusEvent::Stop) && trace[i].kind == BusEvent::Start && trace[i + 1].kind == BusEvent::ByteSent &&
            trace[i + 1].value == device && trace[i + 2].kind == BusEvent::Stop)
            ++count;
    return count;
}

}  // namespace morvale::testing
