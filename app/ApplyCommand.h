#pragma once
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/BackupCommand.h"
#include "app/Command.h"
#include "app/SettingsFile.h"

namespace morvale {

// --apply=FILE [--dry-run] [--json] [--backup=OLD [--force]]: makes the
// switch hold the settings of FILE. Before the switch is touched: the
// settings file read whole and refused with one line ("FILE: where:
// problem") unless every member is known and well-formed, and the backup
// file, when one is asked for, checked as --backup checks it. With the
// switch held: the file laid over the settings the switch holds, checked as
// the screens check them, encoded by the screens' rules, and the difference
// shown in the words of --show; then, unless it is a dry run or nothing
// differs, the backup saved and the bytes that differ written, checksums
// renewed and read back, as one sequence a signal does not cut.
class ApplyCommand final : public Command {
public:
    ApplyCommand(const CommandLine& options, std::ostream& out, std::ostream& errors);

    bool prepare() override;
    int run(Morvale& app) override;

    const RequestedSettings& settings() const { return settings_; }

private:
    // What the apply says: the changes, then whether they were made.
    void report(const std::vector<std::string>& diff, bool changed, const std::string& outcome) const;
    // One line on the error stream, the switch released first.
    int refuse(Morvale& app, const std::string& line) const;

    std::string path_;
    bool dryRun_;
    bool json_;
    uint16_t requestedBase_;
    std::ostream& out_;
    std::ostream& errors_;
    std::ostringstream backupSays_;          // the backup's line, shown with the apply's own
    std::unique_ptr<BackupCommand> backup_;  // the way back, with --backup
    RequestedSettings settings_;
};

}  // namespace morvale
