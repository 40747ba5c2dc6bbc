#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "access/SwitchLayout.h"
#include "platform/Files.h"

namespace morvale {

// A write-protected address range of the device on one bus: writes there
// are acknowledged and the old bytes kept.
struct WriteProtect {
    uint8_t bus = 0;
    uint8_t first = 0;
    uint8_t last = 0;
    bool operator==(const WriteProtect&) const = default;
};

// The whole state of a simulated switch, as its state file holds it.
struct SimState {
    uint8_t modelCode = 3;         // status bits 4..3
    uint8_t fullDuplexSense = 0;   // status bit 6
    uint16_t portBase = 0x378;     // the base the cable is plugged into
    uint32_t writeBusyPolls = 1;   // address polls NACKed after each completed write
    uint32_t writeCycleUs = 0;     // ... and for at least this long, by the clock
    uint8_t resetLine = 1;         // control bit 2: read at the start, written at the end
    uint64_t resetReleases = 0;    // times control bit 2 went from 0 to 1
    uint64_t runningAccesses = 0;  // transactions addressed to an EEPROM while bit 2 was 1
    uint64_t portReads = 0;
    uint64_t portWrites = 0;
    uint64_t protocolViolations = 0;  // line sequences a real switch could misread (see SimSwitch)
    // Byte writes each bus's device took: write transactions it acknowledged
    // to the data byte and that a STOP closed (bus 3 is the VLAN EEPROM).
    std::array<uint64_t, 4> byteWrites{};
    // Faults.
    // Line faults, each striking once the switch has seen N register accesses.
    std::optional<uint64_t> cablePulledAfter;  // nothing attached: every status input floats high
    std::optional<uint64_t> sdaLowAfter;       // SDA held low on every bus ("unplug-after" in older files)
    std::vector<uint8_t> stuckBusy;            // buses whose device never finishes a write cycle
    uint64_t abortedTransactions = 0;          // STARTs never closed by a STOP
    std::vector<WriteProtect> writeProtect;
    std::array<std::optional<std::array<uint8_t, 256>>, 4> buses;  // the EEPROM on each bus, if any

    bool operator==(const SimState&) const = default;
};

// A factory-fresh switch: built-in defaults in every chip with the
// forwarding-mask rows adapted to the chip count, a correct checksum, and an
// all-zero VLAN EEPROM when there is one.
SimState factoryFreshSwitch(int ports = 24, bool vlanEeprom = true, bool fullDuplex = true, uint16_t portBase = 0x378);

// State file text: one setting a line, '#' comments, hexadecimal where marked.
// On a malformed file returns nullopt and sets `error` to "line N: problem".
std::optional<SimState> parseStateFile(const std::string& text, std::string& error);
std::string formatStateFile(const SimState& state);

// Parses the text of the state file at `path`; `error` as "PATH:N: problem".
std::optional<SimState> parseStateFileOf(const std::string& path, const std::string& text, std::string& error);
// Reads FILE (a regular file of bounded size); on failure `error` is one
// line naming the file, and for a malformed one the line and the problem.
std::optional<SimState> loadStateFile(const std::string& path, std::string& error);
// Writes atomically (replaceFile: a link stays and its target is replaced,
// anything but a regular file is refused); CreateOnly never overwrites.
bool saveStateFile(const std::string& path, const SimState& state, std::string& error,
                   ReplaceMode mode = ReplaceMode::Replace);

// The switch's state in words, for `morvale-sim show`: the configuration as
// morvale --show prints it, then what only the simulator knows (the port
// base, the VLAN EEPROM's presence, the reset line, the write cycle, faults
// and counters). Without a VLAN EEPROM the VLANs are those of `vlanFile`,
// the entries of the VLAN file.
std::string describeSwitch(const SimState& state, const layout::VlanStoreEntries& vlanFile = {});

// The morvale-sim program: `create FILE [options]` and `show FILE`, with
// args as given after the program name. Returns the exit status.
int runSimCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace morvale
