#include "settings/SettingsEncoding.h"

#include <algorithm>

#include "access/SwitchConfiguration.h"
#include "access/VlanFile.h"
#include "settings/SettingRules.h"

namespace morvale {

namespace {

constexpr int PortsPerChip = 8;

size_t at(int index) { return static_cast<size_t>(index); }

// The settings' steps (settings/SettingRules.h) on a copy of the contents.
class Encoder {
public:
    Encoder(const SwitchContents& current, const SwitchSettings& wanted)
        : out(current), wanted_(wanted), chips_(current.chipCount()) {}

    void aging(const SwitchSettings& current) {
        // The time is stored when aging is enabled with it; a time changed
        // while aging stays disabled takes an APPLY with aging enabled first.
        const bool storeTime = wanted_.agingEnabled || wanted_.agingMinutes != current.agingMinutes;
        encodeAging(out.chips, chips_, wanted_.agingEnabled,
                    storeTime ? std::optional<int>(wanted_.agingMinutes) : std::nullopt);
    }

    void trunks() {
        out.vlanStore.entries.assign(
            out.vlanStore.place == layout::VlanStorePlace::VlanEeprom ? at(layout::VlanEepromEntries) : 0, 0);
        const TrunkMembers member = trunkMembersOf(wanted_.trunkPorts() & portsOfChips(chips_));
        encodeTrunks(out.chips, chips_, member);
        repointStaticMacs(out.chips, chips_, member);
    }

    void staticMacs() {
        // Slots past the count hold an empty entry, as a table never filled
        // there gives.
        StaticMacSlots slots{};
        const int count = static_cast<int>(wanted_.staticMacs.size());
        for (int e = 0; e < count && e < layout::StaticMacEntries; ++e) {
            const SwitchSettings::StaticMac& mac = wanted_.staticMacs[at(e)];
            slots[at(e)] = {static_cast<uint16_t>(mac.port), mac.mac};
        }
        encodeStaticMacs(out.chips, chips_, slots, count, trunkMembersIn(out.chips, chips_));
    }

    void ports() { encodePorts(out.chips, chips_, wanted_.portSettings); }

    // The VLAN apply's steps; false when a port would be left alone.
    bool vlans() {
        VlanRows table{};
        const int ports = PortsPerChip * chips_;
        for (size_t v = 0; v < wanted_.vlans.size() && v < table.size(); ++v)
            for (size_t i = 0; i < at(ports); ++i) table[v][i] = (wanted_.vlans[v] >> i) & 1u;
        const VlanMasks applied =
            encodeVlanMasks(out.chips, chips_, table, wanted_.maxVlans(), trunkMembersIn(out.chips, chips_));
        if (applied.refused()) return false;

        // With no VLAN left one empty row is stored.
        const int lastVlan = dropAutomaticVlan(table, applied);
        const bool eeprom = out.vlanStore.place == layout::VlanStorePlace::VlanEeprom;
        const size_t rows =
            std::min<size_t>(at(lastVlan) + 1, eeprom ? at(layout::VlanEepromEntries) : at(VlanFileEntries));
        std::vector<PortMask> entries = entriesOf(table, rows);
        if (eeprom) entries.resize(at(layout::VlanEepromEntries), 0);
        out.vlanStore.entries = std::move(entries);
        return true;
    }

    void renewChecksums() {
        for (int c = 0; c < chips_; ++c)
            out.chips[at(c)][layout::Checksum.offset] = layout::checksumOf(out.chips[at(c)]);
    }

    SwitchContents out;

private:
    const SwitchSettings& wanted_;
    int chips_;
};

}  // namespace

layout::VlanStoreEntries readVlanEntries(const VlanStoreContents& store) {
    layout::VlanStoreEntries entries{};
    const bool eeprom = store.place == layout::VlanStorePlace::VlanEeprom;
    const size_t most = eeprom ? at(layout::VlanEepromEntries) : entries.size();
    for (size_t v = 0; v < store.entries.size() && v < most; ++v) {
        if (eeprom && store.entries[v] == 0) break;  // the first empty entry ends the list
        entries[v] = store.entries[v];
    }
    return entries;
}

SwitchSettings decodeSettings(const SwitchContents& contents) {
    ConfigurationSource source;
    source.modelCode = contents.modelCode;
    for (int c = 0; c < contents.chipCount(); ++c) source.chips[at(c)] = &contents.chips[at(c)];
    source.fullDuplexSetting = contents.fullDuplexSetting;
    source.vlanStore = contents.vlanStore.place;
    source.vlanEntries = readVlanEntries(contents.vlanStore);
    return decodeConfiguration(source).settings;
}

EncodeResult encodeSettings(const SwitchContents& current, const SwitchSettings& wanted) {
    EncodeResult result;
    result.contents = current;
    const SwitchSettings was = decodeSettings(current);
    result.errors = validateSettings(was, wanted, current.fullDuplexSetting);
    if (!result.ok()) return result;

    const SettingsSteps steps = stepsBetween(was, wanted);
    Encoder encoder(current, wanted);
    if (steps.aging) encoder.aging(was);
    if (steps.trunks) encoder.trunks();
    if (steps.staticMacs) encoder.staticMacs();
    if (steps.ports) encoder.ports();
    if (steps.vlans && !encoder.vlans()) {
        // Validation refuses a lone port first; this keeps the refusal if it did not.
        result.errors.push_back({"vlans", "a port would be left alone outside every VLAN"});
        return result;
    }
    if (steps.any()) encoder.renewChecksums();
    result.contents = encoder.out;
    return result;
}

}  // namespace morvale
