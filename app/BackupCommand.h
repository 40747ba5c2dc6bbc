#pragma once
#include <optional>
#include <ostream>
#include <string>

#include "app/Command.h"

namespace morvale {

// --backup=FILE: reads every chip and the VLAN store as start-up's probe
// does and writes them to FILE in the backup format, atomically; an
// existing FILE is replaced only with --force.
class BackupCommand final : public Command {
public:
    BackupCommand(std::string path, bool force, uint16_t requestedBase, std::optional<std::string> stateFile,
                  std::ostream& out, std::ostream& errors)
        : path_(std::move(path)),
          force_(force),
          requestedBase_(requestedBase),
          stateFile_(std::move(stateFile)),
          out_(out),
          errors_(errors) {}

    // FILE is new (or --force is given), can be written where it is, and is
    // not the simulated switch's own state file.
    bool prepare() override;
    int run(Morvale& app) override;

private:
    std::string path_;
    bool force_;
    uint16_t requestedBase_;
    std::optional<std::string> stateFile_;
    std::ostream& out_;
    std::ostream& errors_;
};

}  // namespace morvale
