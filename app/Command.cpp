/*
 * Chooses the command object for the parsed options and holds what the commands share: the first
 * steps towards the switch and the wording of names in messages. Modes without files of their own
 * become a lambda inside SwitchOnlyCommand; the others get a class whose prepare() can refuse
 * before run() is called.
 */
#include "app/Command.h"

#include <functional>

#include "app/ApplyCommand.h"
#include "app/BackupCommand.h"
#include "app/DetectCommand.h"
#include "app/RestoreCommand.h"
#include "app/ShowCommand.h"

namespace morvale {

namespace {

// A command with no files of its own to check first.
class SwitchOnlyCommand final : public Command {
public:
    explicit SwitchOnlyCommand(std::function<int(Morvale&)> run) : run_(std::move(run)) {}
    bool prepare() override { return true; }
    int run(Morvale& app) override { return run_(app); }

private:
    std::function<int(Morvale&)> run_;
};

}  // namespace

std::unique_ptr<Command> commandFor(const CommandLine& options, std::ostream& out, std::ostream& errors) {
    const uint16_t base = options.requestedBase;
    if (options.show) {
        const ShowFormat format = options.json ? ShowFormat::Json : ShowFormat::Text;
        // The base and format are copied but the streams are held by reference, so both must
        // outlive the command.
        return std::make_unique<SwitchOnlyCommand>(
            [base, format, &out, &errors](Morvale& app) { return showConfiguration(app, base, format, out, errors); });
    }
    if (options.detect)
        return std::make_unique<SwitchOnlyCommand>(
            [base, &out, &errors](Morvale& app) { return detectPorts(app, base, out, errors); });
    // Tested before --backup, because --apply may come with one; the other way round that pair
    // would only save the switch.
    if (options.applyFile) return std::make_unique<ApplyCommand>(options, out, errors);
    if (options.backupFile)
        return std::make_unique<BackupCommand>(*options.backupFile, options.force, options.requestedBase,
                                               options.simulateFile, out, errors);
    if (options.restoreFile)
        return std::make_unique<RestoreCommand>(*options.restoreFile, options.dryRun, options.requestedBase, out,
                                                errors);
    return nullptr;
}

bool reachSwitch(Morvale& app, uint16_t requestedBase, std::ostream& errors) {
    std::string problem;
    // Comes first, so a VLAN file that fails the check ends the command before the probe starts.
    if (!app.vlanStore.checkVlanFile(problem)) {
        errors << "morvale: " << problem << '\n';
        return false;
    }
    if (app.probeLink(requestedBase)) return true;
    // The probe says nothing of a format it does not know; a command must.
    if (app.probe.failure() == SwitchProbe::Failure::UnknownFormat) {
        errors << "morvale: the switch's EEPROM has a format this program does not know (version byte "
               << hexByte(app.probe.version()) << ")\n";
    }
    return false;
}

// Chips count from 0 and ports from 1: chip 2 has ports 17-24.
std::string chipName(int chip) {
    return "chip " + std::to_string(chip) + " (ports " + std::to_string(8 * chip + 1) + "-" +
           std::to_string(8 * chip + 8) + ")";
}

// `lastChip` is an index, so 2 means three chips and 24 ports.
std::string modelName(uint8_t modelCode, int lastChip) {
    return std::to_string(8 * (lastChip + 1)) + "-port switch (model code " + std::to_string(modelCode) + ", " +
           std::to_string(lastChip + 1) + (lastChip == 0 ? " chip)" : " chips)");
}

// With one chip the name starts with "8", spoken with a vowel; 16, 24 and 32 take "a".
std::string aModelName(uint8_t modelCode, int lastChip) {
    return (lastChip == 0 ? "an " : "a ") + modelName(modelCode, lastChip);
}

// For messages; the backup file has its own shorter words for the two places.
std::string vlanPlaceName(layout::VlanStorePlace place) {
    return place == layout::VlanStorePlace::VlanEeprom ? "VLAN EEPROM" : std::string("VLAN file ") + VlanFileName;
}

}  // namespace morvale
