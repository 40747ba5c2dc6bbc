#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "access/EepromWriter.h"
#include "app/BackupFile.h"
#include "app/Command.h"

namespace morvale {

// The entries to store at `place` for a backup's `saved` entries on a unit
// of `ports` ports. The VLAN file takes them as they are, and so does the
// VLAN EEPROM when it can; its list ends at the first empty entry and holds
// 16, so otherwise it takes the VLANs a load of the table counts (the
// non-empty entries among the first `ports`), packed. nullopt when even
// those are more than 16.
std::optional<std::vector<PortMask>> vlansFor(layout::VlanStorePlace place, const std::vector<PortMask>& saved,
                                              int ports);

// --restore=FILE [--dry-run]: reads a backup, refuses one that is damaged
// or comes from another model, and writes every configuration byte that
// differs (every byte but the version byte, which the switch keeps, and the
// checksum, renewed), reads each changed chip back, and stores the VLANs.
// With --dry-run it shows those changes and writes nothing.
class RestoreCommand final : public Command {
public:
    RestoreCommand(std::string path, bool dryRun, uint16_t requestedBase, std::ostream& out, std::ostream& errors)
        : path_(std::move(path)), dryRun_(dryRun), requestedBase_(requestedBase), out_(out), errors_(errors) {}

    // Reads and checks the backup (a regular file of bounded size).
    bool prepare() override;
    int run(Morvale& app) override;

    const SwitchBackup& backup() const { return backup_; }

private:
    // The VLAN store's part of a restore.
    struct VlanRestore {
        layout::VlanStorePlace place = layout::VlanStorePlace::VlanFile;
        std::vector<PortMask> now, wanted;
        // Compared in the form the store is read in: empty entries after the
        // last VLAN read back as none.
        bool changes() const;
        bool verified = false;
    };

    void showChanges(const std::vector<ChipChanges>& chips, const VlanRestore& vlans) const;
    // The outcome, chip by chip and of the VLAN store; false when anything failed.
    bool showOutcome(const std::vector<ChipChanges>& chips, const VlanRestore& vlans) const;
    void showKeptVersions(const Morvale& app) const;
    static bool storeVlans(VlanStore& store, VlanRestore& vlans);

    std::string path_;
    bool dryRun_;
    uint16_t requestedBase_;
    std::ostream& out_;
    std::ostream& errors_;
    SwitchBackup backup_;
};

}  // namespace morvale
