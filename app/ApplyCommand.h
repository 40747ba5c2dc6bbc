#pragma once
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/BackupCommand.h"
#include "app/Command.h"
#include "app/SettingsFile.h"

namespace morvale {

// --apply=FILE [--dry-run] [--json] [--backup=OLD [--force]]: makes the
// switch hold the settings of FILE. Its checks before the switch is
// touched: the settings file read whole and refused with one line
// ("FILE: where: problem") unless every member is known and well-formed,
// and the backup file, when one is asked for, checked as --backup checks
// it.
class ApplyCommand final : public Command {
public:
    ApplyCommand(const CommandLine& options, std::ostream& out, std::ostream& errors);

    bool prepare() override;
    int run(Morvale& app) override;

    const RequestedSettings& settings() const { return settings_; }

private:
    std::string path_;
    std::ostream& errors_;
    std::unique_ptr<BackupCommand> backup_;  // the way back, with --backup
    RequestedSettings settings_;
};

}  // namespace morvale
