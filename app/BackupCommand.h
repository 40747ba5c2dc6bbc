#pragma once
#include <optional>
#include <ostream>
#include <string>

#include "app/BackupFile.h"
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

    // The steps of run, for a command that saves the switch on its way:
    // what a backup holds, read from the probed switch, which stays held;
    // nullopt with the reason (one line, without "morvale: ").
    std::optional<SwitchBackup> readHeld(Morvale& app, std::string& problem);
    // Writes `backup` to FILE and says so on `out`; false with one line on
    // the error stream.
    bool save(const SwitchBackup& backup);

private:
    std::string path_;
    bool force_;
    uint16_t requestedBase_;
    std::optional<std::string> stateFile_;
    std::ostream& out_;
    std::ostream& errors_;
};

}  // namespace morvale
