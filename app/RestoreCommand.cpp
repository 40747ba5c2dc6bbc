/*
 * Puts the configuration in a backup file back into a switch, or shows what that would change.
 * prepare reads and parses the file without touching the switch and must succeed before run, which
 * relies on the parsed backup. run reaches the switch, turns down another model, and plans chip
 * bytes and VLAN entries as differences from what is held now; only then does it write both. A
 * VlanRestore carries the VLAN half of that plan, from the store's place to the result of the
 * verification, into the methods that report it.
 */
#include "app/RestoreCommand.h"

#include <algorithm>

#include "platform/Files.h"
#include "platform/Printable.h"
#include "platform/Termination.h"

namespace morvale {

namespace {

// Zero takes the plural, as in "0 bytes".
std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// An index past the end is allowed and reads as "none", so lists of different lengths can be
// compared entry by entry.
std::string entryText(const std::vector<PortMask>& list, size_t v) {
    return v < list.size() ? vlanPorts(list[v]) : "none";
}

// "a", "a and b", "a, b and c"
std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// What the chips are to hold for a backup's `saved` banks: every byte of
// them but the version byte, which stays what the switch holds (`current`).
Image restoredImage(const Image& saved, const Image& current) {
    Image wanted = saved;
    for (size_t chip = 0; chip < wanted.size(); ++chip)
        wanted[chip][layout::Version.offset] = current[chip][layout::Version.offset];
    return wanted;
}

// A list of entries as the store gives it back once written: the empty
// entries after the last non-empty one are not read.
std::vector<PortMask> asReadBack(std::vector<PortMask> list) {
    while (!list.empty() && list.back() == 0) list.pop_back();
    // Only trailing zeros go: {3,0,5,0,0} becomes {3,0,5}, since an inner empty entry still holds
    // a position.
    return list;
}

}  // namespace

// The wanted list is trimmed before comparing, because trailing empty entries cannot be read back:
// with {3} stored, a wanted {3,0} counts as no change.
bool RestoreCommand::VlanRestore::changes() const { return now != asReadBack(wanted); }

std::optional<std::vector<PortMask>> vlansFor(layout::VlanStorePlace place, const std::vector<PortMask>& saved,
                                              int ports) {
    // The VLAN EEPROM takes a list unchanged only if it is within the capacity and has no empty
    // entry. The VLAN file takes any list as it is, gaps included.
    const bool fitsAsTheyAre =
        saved.size() <= layout::VlanEepromEntries && std::find(saved.begin(), saved.end(), 0u) == saved.end();
    if (place == layout::VlanStorePlace::VlanFile || fitsAsTheyAre) return saved;
    std::vector<PortMask> loaded;
    // The list is packed for the EEPROM: {3,0,5} becomes {3,5}, so the third VLAN moves to the
    // second place. Only as many entries as the switch has ports are looked at; those beyond are
    // dropped.
    for (size_t q = 0; q < saved.size() && q < static_cast<size_t>(ports); ++q)
        if (saved[q] != 0) loaded.push_back(saved[q]);
    // Checked after packing, so a list that is too long only because of its gaps still fits.
    if (loaded.size() > layout::VlanEepromEntries) return std::nullopt;
    return loaded;
}

// A failure is reported here, with the line number if the text could not be parsed, and leaves
// backup_ unchanged.
bool RestoreCommand::prepare() {
    const FileRead file = readRegularFile(path_);
    if (file.status != FileRead::Read) {
        errors_ << "morvale: " << file.problem << '\n';
        return false;
    }
    BackupProblem problem;
    std::optional<SwitchBackup> backup = parseBackup(file.text, problem);
    if (!backup) {
        errors_ << "morvale: " << printable(path_) << ':' << problem.line << ": " << problem.problem << '\n';
        return false;
    }
    backup_ = std::move(*backup);
    return true;
}

int RestoreCommand::run(Morvale& app) {
    if (!reachSwitch(app, requestedBase_, errors_)) return 1;
    ParallelPort& port = app.link.port;

    const uint8_t model = app.probe.modelCode();
    // The codes must be equal; a model with the same number of chips but another code is refused
    // too. From here on, each early return pulses the switch first and prints afterwards, so
    // output does not delay the release.
    if (model != backup_.modelCode) {
        port.pulseSwitchReset();
        errors_ << "morvale: " << printable(path_) << ": the backup of "
                << aModelName(backup_.modelCode, backup_.lastChip) << " does not fit this "
                << modelName(model, app.link.lastChip()) << "; nothing written\n";
        return 1;
    }

    VlanRestore vlans;
    layout::VlanStoreEntries entries{};
    // The place is kept as well as the entries: it decides how the wanted list is shaped, and
    // storeVlans later checks that the same store still answers.
    vlans.place = app.vlanStore.readVlanStore(entries);
    vlans.now = storedVlans(entries);
    // The changes are planned against the store that answered: a bus that
    // stopped answering would pass for an empty VLAN EEPROM, or for none and
    // the VLAN file.
    if (!app.link.stillAnswers()) {
        port.pulseSwitchReset();
        errors_ << "morvale: " << StoppedAnsweringAfterLoad << "; nothing written\n";
        return 1;
    }
    const std::optional<std::vector<PortMask>> wanted = vlansFor(vlans.place, backup_.vlans, app.link.ports());
    if (!wanted) {
        port.pulseSwitchReset();
        errors_ << "morvale: " << printable(path_) << ": its VLANs are more than the VLAN EEPROM's "
                << layout::VlanEepromEntries << "; nothing written\n";
        return 1;
    }
    vlans.wanted = *wanted;

    // The version bytes are taken from the switch's own image before comparing, so a backup that
    // differs only in them counts as nothing to write.
    std::vector<ChipChanges> chips = app.writer.differences(restoredImage(backup_.banks, app.link.images.ConfigImage));
    const bool anything = vlans.changes() || std::any_of(chips.begin(), chips.end(),
                                                         [](const ChipChanges& c) { return !c.changes.empty(); });

    // A dry run and a switch that already matches share this exit with status 0. A dry run without
    // differences prints both the "nothing to write" line and the dry-run line.
    if (!anything || dryRun_) {
        port.pulseSwitchReset();
        showKeptVersions(app);
        if (!anything)
            out_ << "nothing to write: the switch already holds the configuration in " << printable(path_) << '\n';
        else
            showChanges(chips, vlans);
        if (dryRun_) out_ << "dry run: nothing written\n";
        return 0;
    }

    // The chips and the VLAN store are one change: a signal waits for its end.
    TerminationSignals::runUninterrupted([&] {
        // The results are recorded in the same list that holds the plan, which is where
        // showOutcome finds the written and differing counts.
        app.writer.writeDifferences(chips);
        // verified is set only when there was something to store; showOutcome looks at changes()
        // first and so does not read it otherwise.
        if (vlans.changes()) vlans.verified = storeVlans(app.vlanStore, vlans);
    });
    port.pulseSwitchReset();
    showKeptVersions(app);
    return showOutcome(chips, vlans) ? 0 : 1;
}

void RestoreCommand::showKeptVersions(const Morvale& app) const {
    // lastChip is an index, not a count, so the bound is inclusive: a lastChip of 1 covers chips 0
    // and 1.
    for (size_t chip = 0; chip <= backup_.lastChip; ++chip) {
        const uint8_t kept = app.link.images.ConfigImage[chip][layout::Version.offset];
        const uint8_t saved = backup_.banks[chip][layout::Version.offset];
        if (kept != saved)
            out_ << chipName(static_cast<int>(chip)) << ": keeps its version byte " << hexByte(kept)
                 << " (the backup's is " << hexByte(saved) << ")\n";
    }
}

void RestoreCommand::showChanges(const std::vector<ChipChanges>& chips, const VlanRestore& vlans) const {
    for (size_t chip = 0; chip < chips.size(); ++chip) {
        const std::vector<ByteChange>& changes = chips[chip].changes;
        const std::string name = chipName(static_cast<int>(chip));
        if (changes.empty()) {
            out_ << name << ": nothing would change\n";
            continue;
        }
        out_ << name << ": " << count(changes.size(), "byte", "bytes") << " would change\n";
        for (const ByteChange& change : changes)
            out_ << "chip " << chip << " byte " << hexByte(change.at.offset) << ": " << hexByte(change.from) << " -> "
                 << hexByte(change.to) << (change.at == layout::Checksum ? " (checksum)\n" : "\n");
    }
    if (!vlans.changes()) {
        out_ << vlanPlaceName(vlans.place) << ": nothing would change\n";
        return;
    }
    // Gives the length of the new list beside that of the present one; the loop below then prints
    // only the entries whose text differs.
    out_ << vlanPlaceName(vlans.place) << ": " << count(vlans.wanted.size(), "entry", "entries")
         << " would be stored (it holds " << vlans.now.size() << ")\n";
    // Runs to the end of the longer list so that removed entries show up: going from {3,5} to {3}
    // skips vlan 1 and prints vlan 2 as changing to "none".
    for (size_t v = 0; v < std::max(vlans.now.size(), vlans.wanted.size()); ++v)
        if (entryText(vlans.now, v) != entryText(vlans.wanted, v))
            out_ << "vlan " << v + 1 << ": " << entryText(vlans.now, v) << " -> " << entryText(vlans.wanted, v) << '\n';
}

// Prints a line for each chip and one for the VLAN store, collecting the names of those that
// failed, so that a single error line can list them all. The result is true only if nothing
// failed; parts with nothing to write cannot fail.
bool RestoreCommand::showOutcome(const std::vector<ChipChanges>& chips, const VlanRestore& vlans) const {
    std::vector<std::string> failed;
    for (size_t chip = 0; chip < chips.size(); ++chip) {
        const ChipChanges& c = chips[chip];
        const std::string name = chipName(static_cast<int>(chip));
        out_ << name << ": ";
        if (c.changes.empty()) {
            out_ << "nothing to write\n";
        } else if (c.outcome == ApplyOutcome::Ok) {
            out_ << count(static_cast<size_t>(c.written), "byte", "bytes") << " written, verified\n";
        } else {
            // The word pairs passed to count include the verb, so one differing byte gives "1 byte
            // reads" and two give "2 bytes read".
            out_ << count(static_cast<size_t>(c.written), "byte", "bytes")
                 << " written, NOT verified: " << count(static_cast<size_t>(c.differing), "byte reads", "bytes read")
                 << " back otherwise, the first at " << hexByte(c.firstDiffering ? c.firstDiffering->offset : 0)
                 << '\n';
            failed.push_back(name);
        }
    }
    out_ << vlanPlaceName(vlans.place) << ": ";
    if (!vlans.changes()) {
        out_ << "nothing to write\n";
    } else {
        out_ << count(vlans.wanted.size(), "entry", "entries") << " stored, "
             << (vlans.verified ? "verified\n" : "NOT verified\n");
        // The article is added here because the name goes into the middle of the error sentence,
        // while chip names stand without one.
        if (!vlans.verified) failed.push_back("the " + vlanPlaceName(vlans.place));
    }
    if (failed.empty()) return true;
    errors_ << "morvale: restore from " << printable(path_) << " incomplete: " << listed(failed)
            << (failed.size() == 1 ? " does" : " do")
            << " not read back as restored (write-protected or failing EEPROM?)\n";
    return false;
}

bool RestoreCommand::storeVlans(VlanStore& store, VlanRestore& vlans) {
    // An empty list clears the store instead of rewriting it with no entries.
    const bool stored = vlans.wanted.empty() ? store.clearVlanStore() : store.rewriteVlanStore(vlans.wanted);
    layout::VlanStoreEntries entries{};
    const layout::VlanStorePlace place = store.readVlanStore(entries);
    // Three things must hold: the write reported success, the same store answers as when the
    // change was planned, and its entries equal the trimmed list. Without the check of the place,
    // entries read from the other store could pass for the ones just written.
    return stored && place == vlans.place && storedVlans(entries) == asReadBack(vlans.wanted);
}

}  // namespace morvale
