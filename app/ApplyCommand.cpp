#include "app/ApplyCommand.h"

#include "platform/Printable.h"

namespace morvale {

ApplyCommand::ApplyCommand(const CommandLine& options, std::ostream& out, std::ostream& errors)
    : path_(*options.applyFile), errors_(errors) {
    if (options.backupFile)
        backup_ = std::make_unique<BackupCommand>(*options.backupFile, options.force, options.requestedBase,
                                                  options.simulateFile, out, errors);
}

bool ApplyCommand::prepare() {
    std::string failure;
    std::optional<RequestedSettings> settings = readSettingsFile(path_, failure);
    if (!settings) {
        errors_ << "morvale: " << failure << '\n';
        return false;
    }
    settings_ = std::move(*settings);
    return !backup_ || backup_->prepare();
}

// The settings are read and checked; making the switch hold them is not
// part of this program yet, so it refuses before the switch is touched.
int ApplyCommand::run(Morvale&) {
    errors_ << "morvale: " << printable(path_) << ": applying a settings file is not supported yet; nothing written\n";
    return 1;
}

}  // namespace morvale
