#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvale {

//   morvale [--simulate=FILE | --device=PATH] [BASE [DEFAULTS-FILE]]
//   morvale --show [--json] [--simulate=FILE | --device=PATH] [BASE]
//   morvale --detect [--simulate=FILE | --device=PATH] [BASE]
//   morvale --backup=FILE [--force] [--simulate=FILE | --device=PATH] [BASE]
//   morvale --restore=FILE [--dry-run] [--simulate=FILE | --device=PATH] [BASE]
//   morvale --apply=FILE [--dry-run] [--json] [--backup=OLD [--force]]
//           [--simulate=FILE | --device=PATH] [BASE]
//   morvale --help | --version
struct CommandLine {
    std::optional<std::string> simulateFile;
    std::optional<std::string> devicePath;
    std::optional<std::string> baseArgument;
    std::optional<std::string> defaultsPath;
    std::optional<std::string> backupFile;   // --backup: save the configuration there
    std::optional<std::string> restoreFile;  // --restore: put the configuration there back
    std::optional<std::string> applyFile;    // --apply: make the switch hold these settings
    // With --apply, --backup names the file that saves the configuration
    // before the apply changes anything; otherwise it is a command itself.
    bool force = false;   // --backup may replace an existing file
    bool dryRun = false;  // --restore or --apply only shows what it would change
    bool help = false;
    bool version = false;
    bool show = false;    // print the configuration instead of the screens
    bool json = false;    // ... as JSON (--show, --apply)
    bool detect = false;  // report what answers on each base
    uint16_t requestedBase = 0x378;
};

constexpr const char* ArgumentError = "Argument Error !!";
constexpr const char* UsageLine = "usage: morvale [--simulate=FILE | --device=PATH] [BASE [DEFAULTS-FILE]]";

// The first argument read as a signed hexadecimal number: blanks and tabs
// skipped, optional sign and 0x, stopping at the first non-digit.
long parseHexArgument(const std::string& text);

// Splits argv into options and the two positional arguments and checks the
// base. nullopt means "Argument Error !!", which the reason (one line, in
// *reason when given) and the usage line follow.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string* reason = nullptr);

}  // namespace morvale
