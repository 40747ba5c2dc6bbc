#include "app/BackupCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/BackupFile.h"
#include "platform/Files.h"

namespace morvale {

namespace {
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}
}  // namespace

// What --force cannot mend is said first: a path that is no place for the
// backup (a directory, the state file, a folder that takes no file) is named
// as such, and only a file that could be replaced gets the advice.
bool BackupCommand::prepare() {
    if (stateFile_ && sameFile(path_, *stateFile_)) {
        errors_ << "morvale: " << path_ << ": is the simulated switch's state file, not a place for its backup\n";
        return false;
    }
    std::string problem;
    if (!checkReplaceable(path_, problem)) {
        errors_ << "morvale: " << problem << '\n';
        return false;
    }
    struct stat info {};
    if (!force_ && ::lstat(path_.c_str(), &info) == 0) {
        errors_ << "morvale: " << path_ << ": already exists; --force replaces it\n";
        return false;
    }
    return true;
}

int BackupCommand::run(Morvale& app) {
    if (!reachSwitch(app, requestedBase_, errors_)) return 1;

    SwitchBackup backup;
    backup.modelCode = app.probe.modelCode();
    backup.lastChip = app.link.lastChip();
    for (size_t chip = 0; chip <= backup.lastChip; ++chip) backup.banks[chip] = app.link.images.ConfigImage[chip];
    layout::VlanStoreEntries entries{};
    backup.vlanPlace = app.vlanStore.readVlanStore(entries);
    backup.vlans = storedVlans(entries);

    // Everything is read: the switch runs again before the file system is
    // asked for anything, so a slow or failing disk never keeps it held.
    app.link.port.pulseSwitchReset();
    std::string problem;
    const ReplaceMode mode = force_ ? ReplaceMode::Replace : ReplaceMode::CreateOnly;
    const bool written = replaceFile(path_, formatBackup(backup), problem, mode) == 0;
    if (!written) {
        errors_ << "morvale: " << problem << (problem.ends_with("already exists") ? "; --force replaces it" : "")
                << '\n';
        return 1;
    }
    const auto vlans = std::count_if(backup.vlans.begin(), backup.vlans.end(), [](PortMask v) { return v != 0; });
    out_ << path_ << ": backup of " << aModelName(backup.modelCode, backup.lastChip) << " and its "
         << vlanPlaceName(backup.vlanPlace) << " (" << vlans << (vlans == 1 ? " VLAN)\n" : " VLANs)\n");
    return 0;
}

}  // namespace morvale
