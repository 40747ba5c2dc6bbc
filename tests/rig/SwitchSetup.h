#pragma once
// How a test's simulated switch is built, and its EEPROM bytes read back.
//
// The rig keeps its own map of the bytes it sets and reads, apart from the
// program's, so that a wrong offset in the program shows up against the
// simulated switch instead of agreeing with itself.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/SimState.h"

namespace morvale::testing {

// A set of ports, bit i = port i + 1, as VLAN entries and forwarding masks hold them.
using PortSet = uint32_t;

inline PortSet portSet(std::initializer_list<int> ports) {
    PortSet set = 0;
    for (int p : ports) set |= PortSet{1} << (p - 1);
    return set;
}
inline PortSet portRange(int first, int last) {
    PortSet set = 0;
    for (int p = first; p <= last; ++p) set |= PortSet{1} << (p - 1);
    return set;
}

// Where the rig puts and finds things in a switch chip's EEPROM.
namespace chipmap {
constexpr unsigned LoadBalancing = 0x01;  // bit 3 set: trunks balance by MAC address
constexpr uint8_t BalanceByMacBit = 0x08;
constexpr unsigned PortRegisters = 0x20;  // two bytes a port; bit 1 of the first: trunk member
constexpr uint8_t TrunkMemberBit = 0x02;
constexpr unsigned Masks = 0x30;          // four bytes a port, most significant first
constexpr unsigned MasksEnd = 0x50;
constexpr unsigned Checksum = 0x5E;       // makes bytes 0x00..0x5E add up to 0
constexpr unsigned MacEnd = 0x5F;         // 0x5F + 8 x the number of entries
constexpr unsigned MacTable = 0x60;       // entries of 8 bytes: port, destination, address
constexpr int VlanBus = 3;                // the VLAN EEPROM: entries of 4 bytes from 0, least significant first
constexpr int VlanEntries = 16;
}  // namespace chipmap

using Eeprom = std::array<uint8_t, 256>;

// One byte of one chip's EEPROM.
struct ChipByte {
    int chip;
    unsigned address;
    uint8_t value;
};

// A static MAC entry: the 0-based port, its destination and the last byte
// of an address whose other bytes are 0 (0 gives an all-zero address).
struct MacEntry {
    uint8_t port;
    uint8_t destination;
    uint8_t lastMacByte;
};

// The 8-bit sum of bytes 0x00..0x5E, which a valid checksum makes 0.
inline uint8_t sumWithChecksum(const Eeprom& eeprom) {
    uint8_t sum = 0;
    for (unsigned a = 0; a <= chipmap::Checksum; ++a) sum = static_cast<uint8_t>(sum + eeprom[a]);
    return sum;
}

inline void renewChecksum(Eeprom& eeprom) {
    eeprom[chipmap::Checksum] = 0;
    eeprom[chipmap::Checksum] = static_cast<uint8_t>(-sumWithChecksum(eeprom));
}

// The forwarding mask of port k (0..7) of a chip.
inline PortSet forwardMask(const Eeprom& eeprom, int k) {
    const unsigned at = chipmap::Masks + 4 * static_cast<unsigned>(k);
    return (PortSet{eeprom[at]} << 24) | (PortSet{eeprom[at + 1]} << 16) | (PortSet{eeprom[at + 2]} << 8) |
           eeprom[at + 3];
}

// The sixteen entries of a VLAN EEPROM.
inline std::vector<PortSet> vlanEntries(const Eeprom& eeprom) {
    std::vector<PortSet> entries;
    for (unsigned v = 0; v < chipmap::VlanEntries; ++v)
        entries.push_back(PortSet{eeprom[4 * v]} | (PortSet{eeprom[4 * v + 1]} << 8) |
                          (PortSet{eeprom[4 * v + 2]} << 16) | (PortSet{eeprom[4 * v + 3]} << 24));
    return entries;
}

// One VLAN file line as the program writes it: 32 digits and CR LF.
inline std::string vlanFileLine(PortSet ports) {
    std::string line;
    for (int i = 0; i < 32; ++i) line += ((ports >> i) & 1) ? '1' : '0';
    return line + "\r\n";
}
inline std::string vlanFileLines(const std::vector<PortSet>& vlans) {
    std::string text;
    for (PortSet v : vlans) text += vlanFileLine(v);
    return text;
}

// A simulated switch as a test wants it before the program starts: a
// factory-fresh unit of some size, with the changes asked for. Every chip's
// checksum verifies, as on a switch configured through this system.
class SwitchSetup {
public:
    explicit SwitchSetup(int ports = 24) : ports_(ports) {}

    // The Full Duplex sense line: low (the Full Duplex setting offered) or high.
    SwitchSetup& fullDuplex(bool offered) { fullDuplex_ = offered; return *this; }
    // No VLAN EEPROM on bus 3: the VLANs live in the VLAN file.
    SwitchSetup& withoutVlanEeprom() { vlanEeprom_ = false; return *this; }
    SwitchSetup& vlanEeprom(bool fitted) { vlanEeprom_ = fitted; return *this; }
    // The VLAN file's text before start (also without a VLAN EEPROM).
    SwitchSetup& vlanFile(std::string text) {
        vlanEeprom_ = false;
        vlanFile_ = std::move(text);
        return *this;
    }
    // VLANs in whichever store the unit has: the VLAN EEPROM's entries from
    // address 0, or the VLAN file's lines (none: no file).
    SwitchSetup& storedVlans(std::vector<PortSet> vlans) {
        vlans_ = std::move(vlans);
        return *this;
    }
    SwitchSetup& portBase(uint16_t base) { portBase_ = base; return *this; }

    // Bytes of the EEPROMs (chip 3: the VLAN EEPROM), set over everything
    // else asked for.
    SwitchSetup& set(int chip, unsigned address, uint8_t value) {
        bytes_.push_back({chip, address, value});
        return *this;
    }
    SwitchSetup& set(const std::vector<ChipByte>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The same byte in every chip of the unit.
    SwitchSetup& setInEveryChip(unsigned address, uint8_t value) {
        for (int c = 0; c < chips(); ++c) set(c, address, value);
        return *this;
    }
    // Trunk groups (0-based groups of four ports) marked in the port registers.
    SwitchSetup& trunks(std::vector<int> groups) { trunkGroups_ = std::move(groups); return *this; }
    SwitchSetup& balanceByMac(bool byMac = true) { balanceByMac_ = byMac; return *this; }
    // Every forwarding mask 0, so that any mask byte a test finds set was
    // written by the program.
    SwitchSetup& masksCleared() { masksCleared_ = true; return *this; }
    // The static MAC table, the same in every chip.
    SwitchSetup& staticMacs(std::vector<MacEntry> entries) { staticMacs_ = std::move(entries); return *this; }
    SwitchSetup& writeProtect(WriteProtect range) { writeProtect_.push_back(range); return *this; }
    SwitchSetup& writeProtect(const std::vector<WriteProtect>& ranges) {
        writeProtect_.insert(writeProtect_.end(), ranges.begin(), ranges.end());
        return *this;
    }
    // Line faults, striking once the switch has seen `accesses` register
    // accesses: nothing attached any more, or SDA held low on every bus.
    SwitchSetup& cablePulledAfter(uint64_t accesses) { cablePulledAfter_ = accesses; return *this; }
    SwitchSetup& sdaLowAfter(uint64_t accesses) { sdaLowAfter_ = accesses; return *this; }
    // After each write the EEPROMs refuse `busyPolls` address polls, and
    // answer none for at least `cycleUs` by the clock.
    SwitchSetup& writeCycle(uint32_t busyPolls, uint32_t cycleUs) {
        writeCycle_ = {busyPolls, cycleUs};
        return *this;
    }

    int ports() const { return ports_; }
    int chips() const { return ports_ <= 8 ? 1 : ports_ <= 16 ? 2 : 3; }
    bool hasVlanEeprom() const { return vlanEeprom_; }
    // The VLAN file the directory holds before start, if any.
    std::optional<std::string> vlanFileText() const {
        if (vlanFile_) return vlanFile_;
        if (!vlanEeprom_ && !vlans_.empty()) return vlanFileLines(vlans_);
        return std::nullopt;
    }

    SimState state() const {
        SimState state = factoryFreshSwitch(ports_, vlanEeprom_, fullDuplex_, portBase_);
        for (int c = 0; c < chips(); ++c) {
            Eeprom& eeprom = *state.buses[c];
            if (masksCleared_)
                for (unsigned a = chipmap::Masks; a < chipmap::MasksEnd; ++a) eeprom[a] = 0;
            if (balanceByMac_) {
                if (*balanceByMac_)
                    eeprom[chipmap::LoadBalancing] |= chipmap::BalanceByMacBit;
                else
                    eeprom[chipmap::LoadBalancing] &= static_cast<uint8_t>(~chipmap::BalanceByMacBit);
            }
        }
        if (!staticMacs_.empty())
            for (int c = 0; c < chips(); ++c) putStaticMacTable(*state.buses[c]);
        if (vlanEeprom_)
            for (size_t v = 0; v < vlans_.size(); ++v)
                for (unsigned k = 0; k < 4; ++k)
                    (*state.buses[chipmap::VlanBus])[4 * v + k] = static_cast<uint8_t>(vlans_[v] >> (8 * k));
        for (const ChipByte& b : bytes_) (*state.buses[b.chip])[b.address] = b.value;
        for (int g : trunkGroups_)
            for (int port = 4 * g; port < 4 * g + 4; ++port)
                (*state.buses[port / 8])[chipmap::PortRegisters + 2 * unsigned(port % 8)] |= chipmap::TrunkMemberBit;
        for (int c = 0; c < chips(); ++c) renewChecksum(*state.buses[c]);
        state.writeProtect = writeProtect_;
        state.cablePulledAfter = cablePulledAfter_;
        state.sdaLowAfter = sdaLowAfter_;
        if (writeCycle_) std::tie(state.writeBusyPolls, state.writeCycleUs) = *writeCycle_;
        return state;
    }

private:
    void putStaticMacTable(Eeprom& eeprom) const {
        eeprom[chipmap::MacEnd] = static_cast<uint8_t>(chipmap::MacEnd + 8 * staticMacs_.size());
        for (size_t i = 0; i < staticMacs_.size(); ++i) {
            const unsigned at = chipmap::MacTable + 8 * static_cast<unsigned>(i);
            eeprom[at] = staticMacs_[i].port;
            eeprom[at + 1] = staticMacs_[i].destination;
            for (unsigned b = 2; b < 7; ++b) eeprom[at + b] = 0;
            eeprom[at + 7] = staticMacs_[i].lastMacByte;
        }
    }

    int ports_;
    bool fullDuplex_ = true;
    bool vlanEeprom_ = true;
    std::optional<std::string> vlanFile_;
    std::vector<PortSet> vlans_;
    uint16_t portBase_ = 0x378;
    std::vector<ChipByte> bytes_;
    std::vector<int> trunkGroups_;
    std::optional<bool> balanceByMac_;  // none: as the factory sets it
    bool masksCleared_ = false;
    std::vector<MacEntry> staticMacs_;
    std::vector<WriteProtect> writeProtect_;
    std::optional<uint64_t> cablePulledAfter_, sdaLowAfter_;
    std::optional<std::pair<uint32_t, uint32_t>> writeCycle_;  // none: as the factory-fresh state has it
};

}  // namespace morvale::testing
