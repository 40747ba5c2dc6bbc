/*
 * Brings a switch to the settings in a file: the file is laid over the settings decoded from the
 * switch, the result encoded to bytes, and the bytes that differ written and verified. prepare()
 * has to succeed before run(), which relies on the parsed settings and the checked backup path.
 * Inside run() raw contents and decoded settings travel side by side, the first to plan the
 * writes, the second to word the diff. Once the switch is reached, the returns of run() come after
 * a reset pulse that lets it run again.
 */
#include "app/ApplyCommand.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/Printable.h"
#include "platform/Termination.h"
#include "settings/SettingsDiff.h"
#include "settings/SettingsEncoding.h"

namespace morvale {

namespace {

// The chips' EEPROMs and the VLAN store as the probe and a read of the
// store found them.
SwitchContents heldContents(Morvale& app, layout::VlanStorePlace place, const layout::VlanStoreEntries& entries) {
    SwitchContents contents;
    contents.modelCode = app.probe.modelCode();
    contents.fullDuplexSetting = app.link.port.readAuxStatus() == 0;
    contents.chips = app.link.images.ConfigImage;
    contents.vlanStore.place = place;
    if (place == layout::VlanStorePlace::VlanEeprom) {
        contents.vlanStore.entries.assign(entries.begin(), entries.begin() + layout::VlanEepromEntries);
    } else {
        // The file's lines up to the last entry read.
        size_t count = entries.size();
        while (count > 0 && entries[count - 1] == 0) --count;
        // Zeros inside the list keep their place, since the position tells the VLAN; only the tail
        // goes. 0x3, 0, 0xC and then zeros become three entries, and an all-zero store becomes an
        // empty list.
        contents.vlanStore.entries.assign(entries.begin(), entries.begin() + static_cast<long>(count));
    }
    return contents;
}

// Zero takes the plural, as when only the VLAN store changes: "0 bytes written to the chips".
std::string count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

ApplyCommand::ApplyCommand(const CommandLine& options, std::ostream& out, std::ostream& errors)
    : path_(*options.applyFile),
      dryRun_(options.dryRun),
      json_(options.json),
      requestedBase_(options.requestedBase),
      out_(out),
      errors_(errors) {
    // The backup reports into backupSays_ instead of out, so that report() can keep its line out
    // of the JSON; its errors go straight to the error stream.
    if (options.backupFile)
        backup_ = std::make_unique<BackupCommand>(*options.backupFile, options.force, options.requestedBase,
                                                  options.simulateFile, backupSays_, errors);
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

int ApplyCommand::refuse(Morvale& app, const std::string& line) const {
    app.link.port.pulseSwitchReset();
    errors_ << "morvale: " << line << '\n';
    return 1;
}

int ApplyCommand::run(Morvale& app) {
    if (!reachSwitch(app, requestedBase_, errors_)) return 1;
    // The switch is held from here on: a new early return must go through refuse() or pulse the
    // reset itself.
    const std::string file = printable(path_);

    layout::VlanStoreEntries entries{};
    std::string unreadable;
    const layout::VlanStorePlace place = app.vlanStore.readVlanStore(entries, &unreadable);
    // A bus that stopped answering would pass for an empty VLAN EEPROM, or
    // for none and the VLAN file: nothing is planned against it.
    if (!app.link.stillAnswers()) return refuse(app, std::string(StoppedAnsweringAfterLoad) + "; nothing written");
    // Tested after the bus, because a dead bus can itself turn the read to the VLAN file, and the
    // file's error would then hide the real cause.
    if (!unreadable.empty()) return refuse(app, unreadable + "; nothing written");

    const SwitchContents current = heldContents(app, place, entries);
    const SwitchSettings now = decodeSettings(current);
    SettingsProblem problem;
    const std::optional<SwitchSettings> wanted = settingsOver(now, current.modelCode, settings_, problem);
    if (!wanted) return refuse(app, file + ": " + printable(problem.where) + ": " + printable(problem.problem));
    const EncodeResult encoded = encodeSettings(current, *wanted);
    if (!encoded.ok())
        return refuse(app, file + ": " + encoded.errors.front().where + ": " + encoded.errors.front().what);

    const std::vector<std::string> diff = settingsDiff(now, *wanted);
    std::vector<ChipChanges> chips = app.writer.differences(encoded.contents.chips);
    // The VLAN file is written whenever the screens would write it, so that
    // an apply leaves the file (an empty one too) where they leave it.
    const SettingsSteps steps = stepsBetween(now, *wanted);
    // A VLAN EEPROM is updated only when its contents differ; the file also when a trunk or VLAN
    // step applies, even if the entries come out equal.
    const bool storeChanges = encoded.contents.vlanStore != current.vlanStore ||
                              (place == layout::VlanStorePlace::VlanFile && (steps.trunks || steps.vlans));
    const bool anything = storeChanges || std::any_of(chips.begin(), chips.end(),
                                                      [](const ChipChanges& c) { return !c.changes.empty(); });
    // Standing before the backup, this leaves no backup file after a dry run. A dry run that found
    // differences still reports "changed" as true in JSON.
    if (!anything || dryRun_) {
        app.link.port.pulseSwitchReset();
        report(diff, anything,
               !anything ? "nothing to change: the switch already holds the settings in " + file
                         : "dry run: nothing written");
        return 0;
    }

    // The way back is saved before anything changes, or nothing changes.
    if (backup_) {
        std::string backupProblem;
        // This reads the VLAN store again and refuses a chip whose checksum does not verify, so
        // such a switch is left unchanged when a backup is asked for. Unlike in
        // BackupCommand::run, the switch stays held while the file is saved, because the writes
        // follow.
        const std::optional<SwitchBackup> saved = backup_->readHeld(app, backupProblem);
        if (!saved) return refuse(app, backupProblem + "; no backup written, nothing applied");
        if (!backup_->save(*saved)) {
            app.link.port.pulseSwitchReset();
            errors_ << "morvale: nothing applied\n";
            return 1;
        }
    }

    // The chips and the VLAN store are one change: a signal waits for its end.
    bool storeVerified = true;
    TerminationSignals::runUninterrupted([&] {
        app.writer.writeDifferences(chips);
        if (storeChanges) {
            // The update reads the VLAN EEPROM's list back itself; the file
            // is read back as the next run will read it.
            storeVerified = app.vlanStore.updateVlanStore(encoded.contents.vlanStore.entries);
            if (storeVerified && place == layout::VlanStorePlace::VlanFile) {
                layout::VlanStoreEntries readBack{};
                const layout::VlanStorePlace after = app.vlanStore.readVlanStore(readBack);
                // Equal entries are not enough. If the presence test now finds another place, the
                // next run would not read this file, and a bus that went dead also leads to the
                // file, so it has to answer once more.
                storeVerified = after == place && readBack == readVlanEntries(encoded.contents.vlanStore) &&
                                app.link.stillAnswers();
            }
        }
    });
    app.link.port.pulseSwitchReset();

    int written = 0;
    std::string failed;
    for (size_t chip = 0; chip < chips.size(); ++chip) {
        const ChipChanges& c = chips[chip];
        // Added before the skip below, so the total covers every chip, while the message names
        // only the first one that failed.
        written += c.written;
        if (c.outcome == ApplyOutcome::Ok || !failed.empty()) continue;
        failed = chipName(static_cast<int>(chip)) + " byte " +
                 hexByte(c.firstDiffering ? c.firstDiffering->offset : 0) + " does not read back as written (" +
                 count(c.differing, "byte differs", "bytes differ") + ")";
    }
    if (failed.empty() && !storeVerified) failed = "the " + vlanPlaceName(place) + " does not read back as written";
    if (!failed.empty()) {
        errors_ << "morvale: apply of " << file << " incomplete: " << failed
                << " (write-protected or failing EEPROM?)\n";
        return 1;
    }
    report(diff, true,
           "applied: " + count(written, "byte", "bytes") + " written to the chips" +
               (storeChanges ? ", the " + vlanPlaceName(place) + " stored" : "") + ", verified");
    return 0;
}

void ApplyCommand::report(const std::vector<std::string>& diff, bool changed, const std::string& outcome) const {
    // JSON output is a single object on one line, without the outcome or the backup's line;
    // ordered_json keeps "changed" ahead of "diff".
    if (json_) {
        nlohmann::ordered_json j;
        j["changed"] = changed;
        j["diff"] = diff;
        out_ << j.dump() << '\n';
    } else {
        out_ << backupSays_.str();
        for (const std::string& line : diff) out_ << line << '\n';
        out_ << outcome << '\n';
    }
    out_.flush();
}

}  // namespace morvale
