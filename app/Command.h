#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "app/CommandLine.h"
#include "app/Morvale.h"

namespace morvale {

// A mode of the program that needs no terminal: it works on the switch,
// releases it with the reset pulse, and reports in lines of text.
class Command {
public:
    virtual ~Command() = default;
    // The checks made before the switch or its state file is touched; false
    // with one line on the error stream.
    virtual bool prepare() = 0;
    // Works on the switch and releases it; returns the exit status.
    virtual int run(Morvale& app) = 0;
};

// The command the options ask for, reporting on `out` and `errors`; null for
// the full-screen program.
std::unique_ptr<Command> commandFor(const CommandLine& options, std::ostream& out, std::ostream& errors);

// The first steps of the commands that work on the switch: the VLAN file's
// check and the probe.
// False with the reason on `errors` (the probe's own lines, or one line for
// an EEPROM format the program does not know); every port the probe touched
// then has its reset line back.
bool reachSwitch(Morvale& app, uint16_t requestedBase, std::ostream& errors);

// What --show, --backup and --restore say when the switch stopped answering
// after its EEPROMs were loaded.
constexpr const char* StoppedAnsweringAfterLoad = "the switch stopped answering while its VLAN store was read";

// "chip 1 (ports 9-16)"
std::string chipName(int chip);
// "24-port switch (model code 3, 3 chips)"
std::string modelName(uint8_t modelCode, int lastChip);
// The same after its article: "an 8-port switch (...)", "a 16-port switch (...)"
std::string aModelName(uint8_t modelCode, int lastChip);
// "VLAN EEPROM", "VLAN file morvale.dos"
std::string vlanPlaceName(layout::VlanStorePlace place);

}  // namespace morvale
