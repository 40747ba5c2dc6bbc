#include "app/BackupCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app/BackupFile.h"
#include "platform/Files.h"
#include "platform/Printable.h"

namespace morvale {

namespace {
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Compares the files themselves, so links and different spellings match. An error, such as a
    // missing file, gives false.
    return std::filesystem::equivalent(a, b, error);
}
}  // namespace

// What --force cannot mend is said first: a path that is no place for the
// backup (a directory, the state file, a folder that takes no file) is named
// as such, and only a file that could be replaced gets the advice.
bool BackupCommand::prepare() {
    if (stateFile_ && sameFile(path_, *stateFile_)) {
        errors_ << "morvale: " << printable(path_)
                << ": is the simulated switch's state file, not a place for its backup\n";
        return false;
    }
    std::string problem;
    if (!checkReplaceable(path_, problem)) {
        errors_ << "morvale: " << problem << '\n';
        return false;
    }
    struct stat info {};
    if (!force_ && ::lstat(path_.c_str(), &info) == 0) {
        errors_ << "morvale: " << printable(path_) << ": already exists; --force replaces it\n";
        return false;
    }
    return true;
}

int BackupCommand::run(Morvale& app) {
    if (!reachSwitch(app, requestedBase_, errors_)) return 1;
    std::string problem;
    const std::optional<SwitchBackup> backup = readHeld(app, problem);
    // Everything is read: the switch runs again before the file system is
    // asked for anything, so a slow or failing disk never keeps it held.
    app.link.port.pulseSwitchReset();
    if (!backup) {
        errors_ << "morvale: " << problem << "; no backup written\n";
        return 1;
    }
    return save(*backup) ? 0 : 1;
}

std::optional<SwitchBackup> BackupCommand::readHeld(Morvale& app, std::string& problem) {
    SwitchBackup backup;
    backup.modelCode = app.probe.modelCode();
    backup.lastChip = app.link.lastChip();
    for (size_t chip = 0; chip <= backup.lastChip; ++chip) backup.banks[chip] = app.link.images.ConfigImage[chip];

    // A chip whose checksum does not verify holds a damaged EEPROM (Factory
    // Reset mends it): a backup of it would bring the damage back.
    for (size_t chip = 0; chip <= backup.lastChip; ++chip) {
        const Bank& bank = backup.banks[chip];
        const uint8_t computed = layout::checksumOf(bank);
        if (bank[layout::Checksum.offset] == computed) continue;
        problem = chipName(static_cast<int>(chip)) + ": its checksum does not verify (holds " +
                  hexByte(bank[layout::Checksum.offset]) + ", should be " + hexByte(computed) + ")";
        return std::nullopt;
    }

    // The store the presence test finds is the one saved, and only when it
    // can be read: the VLAN file whole, the VLAN EEPROM from a bus that
    // still answers once it has been read (a bus that stopped answering
    // would pass for an empty VLAN EEPROM, or for none and the VLAN file).
    layout::VlanStoreEntries entries{};
    std::string unreadable;
    backup.vlanPlace = app.vlanStore.readVlanStore(entries, &unreadable);
    backup.vlans = storedVlans(entries);
    if (!app.link.stillAnswers()) {
        problem = StoppedAnsweringAfterLoad;
        return std::nullopt;
    }
    if (!unreadable.empty()) {
        problem = unreadable;
        return std::nullopt;
    }
    return backup;
}

bool BackupCommand::save(const SwitchBackup& backup) {
    std::string problem;
    const ReplaceMode mode = force_ ? ReplaceMode::Replace : ReplaceMode::CreateOnly;
    const bool written = replaceFile(path_, formatBackup(backup), problem, mode) == 0;
    if (!written) {
        errors_ << "morvale: " << problem << (problem.ends_with("already exists") ? "; --force replaces it" : "")
                << '\n';
        return false;
    }
    const auto vlans = std::count_if(backup.vlans.begin(), backup.vlans.end(), [](PortMask v) { return v != 0; });
    out_ << printable(path_) << ": backup of " << aModelName(backup.modelCode, backup.lastChip) << " and its "
         << vlanPlaceName(backup.vlanPlace) << " (" << vlans << (vlans == 1 ? " VLAN)\n" : " VLANs)\n");
    return true;
}

}  // namespace morvale
